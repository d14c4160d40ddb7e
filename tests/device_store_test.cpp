// What the device keeps between runs: its text form, a damaged or missing
// store read as empty, and the desktop's file written whole or not at all.
#include "platform/device_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace {

using plat::DeviceStore;
using testing_support::TempDir;

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(DeviceStore, KeepsValuesOfAnyTextAcrossRuns) {
    TempDir dir;
    const std::string path = dir.file("nested/folder/device-store");
    const std::string odd = "line one\nline two\r\\n = \\ end";
    {
        DeviceStore store(plat::file_medium(path));
        EXPECT_FALSE(store.read("ads.consent_status"));
        EXPECT_TRUE(store.write("ads.consent_status", "3"));
        EXPECT_TRUE(store.write("parent.note", odd));
        EXPECT_TRUE(store.write("empty", ""));
        EXPECT_TRUE(store.write("ads.consent_status", "1"));  // replaced
    }
    DeviceStore again(plat::file_medium(path));
    EXPECT_EQ(again.read("ads.consent_status"), "1");
    EXPECT_EQ(again.read("parent.note"), odd);
    EXPECT_EQ(again.read("empty"), "");
    EXPECT_TRUE(again.erase("parent.note"));
    EXPECT_FALSE(DeviceStore(plat::file_medium(path)).read("parent.note"));
    // Written whole: no temporary file is left beside it, and only its owner
    // may read it.
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DeviceStore, ADamagedStoreKeepsNothing) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"another program's file", "[settings]\nconsent=3\n"},
        {"a later version", "rinjapel-device-store 2\na=1\n"},
        {"cut short in a line", "rinjapel-device-store 1\na=1\nb=2"},
        {"a line without its '='", "rinjapel-device-store 1\na=1\nb\n"},
        {"a key of the wrong characters", "rinjapel-device-store 1\nA B=1\n"},
        {"an escape not of ours", "rinjapel-device-store 1\na=\\t\n"},
        {"a backslash at the line's end", "rinjapel-device-store 1\na=x\\\n"},
        {"binary bytes", std::string("\0\xff\xfe garbage", 11)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(DeviceStore::decode(c.text)) << c.name;
        TempDir dir;
        put(dir.file("store"), c.text);
        DeviceStore store(plat::file_medium(dir.file("store")));
        EXPECT_FALSE(store.read("a")) << c.name;
        // The next write replaces the damaged file with a good one.
        EXPECT_TRUE(store.write("a", "ok")) << c.name;
        EXPECT_EQ(DeviceStore(plat::file_medium(dir.file("store"))).read("a"), "ok") << c.name;
    }
}

TEST(DeviceStore, WhatCannotBeReadOrWrittenIsNoError) {
    TempDir dir;
    // A folder, or a file far larger than a store, where the store should be.
    std::filesystem::create_directory(dir.file("a-folder"));
    EXPECT_FALSE(DeviceStore(plat::file_medium(dir.file("a-folder"))).read("a"));
    put(dir.file("huge"), "rinjapel-device-store 1\na=" + std::string(100000, 'x') + "\n");
    EXPECT_FALSE(DeviceStore(plat::file_medium(dir.file("huge"))).read("a"));
    // A folder that cannot be made (a file stands in its place): the write
    // fails, and the value still stands for this run.
    put(dir.file("blocker"), "");
    DeviceStore store(plat::file_medium(dir.file("blocker/device-store")));
    EXPECT_FALSE(store.write("a", "1"));
    EXPECT_EQ(store.read("a"), "1");
    // Without a medium the store lives in memory only.
    DeviceStore memory;
    EXPECT_TRUE(memory.write("a", "2"));
    EXPECT_EQ(memory.read("a"), "2");
}

TEST(DeviceStore, RefusesKeysItCannotWriteAndStoresPastItsSize) {
    DeviceStore store;
    for (const char* key : {"", "Upper", "with space", "a=b", "new\nline"})
        EXPECT_FALSE(store.write(key, "1")) << key;
    EXPECT_FALSE(store.write(std::string(65, 'k'), "1"));
    EXPECT_TRUE(store.write(std::string(64, 'k'), "1"));
    EXPECT_FALSE(store.write("big", std::string(DeviceStore::kMaxBytes, 'x')));
    EXPECT_FALSE(store.read("big"));
}

TEST(DeviceStore, TheDesktopsFileIsInTheUsersConfigFolder) {
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const char* old_home = std::getenv("HOME");
    const std::string keep_config = old_config ? old_config : "",
                      keep_home = old_home ? old_home : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(plat::desktop_store_path("Rinja Pel"), "/x/config/rinjapel/device-store");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(plat::desktop_store_path("rinjapel"), "/home/u/.config/rinjapel/device-store");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(plat::desktop_store_path("rinjapel"), "");
    if (old_config) setenv("XDG_CONFIG_HOME", keep_config.c_str(), 1);
    if (old_home) setenv("HOME", keep_home.c_str(), 1);
}

}  // namespace
