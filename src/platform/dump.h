// The automation interface's dump: the state as one JSON object. It reads
// what the runtime exposes (elements, voices, globals) and what the driver's
// services recorded; it needs no window and no audio device, so every driver
// writes the same dump.
#pragma once

#include <string>
#include <vector>

#include "platform/grown_up_check.h"
#include "platform/json.h"
#include "platform/parents_corner.h"
#include "platform/runtime.h"
#include "platform/sim_sdk.h"

namespace plat {

// What the driver's services recorded: links opened, texts shared, and
// the ad-SDK calls that change something.
struct DumpRecords {
    const std::vector<std::string>* links = nullptr;
    const std::vector<std::string>* shares = nullptr;
    const std::vector<SdkCall>* sdk_calls = nullptr;
    // What the simulated SDK shows over the app, for the dump's "ads".
    const SimSdk* sdk = nullptr;
    uint64_t focus = 0;                     // the keyboard's focused target, 0 for none
    const GrownUpCheck* check = nullptr;    // the grown-up check's state, where there is one
    const ParentsCorner* corner = nullptr;  // the parent's corner's, where there is one
    // What a screen reader finds over the whole screen, the platform's
    // overlays included; null: the runtime's own targets.
    const std::vector<Target>* targets = nullptr;
};

// Writes the runtime's state into an open JSON object: frame, screen,
// starting, ended, power_saving, reduced_motion, display, elements, voices, globals and
// targets (what a screen reader finds, in reading order: the runtime's, or
// the ones given).
void write_runtime_state(JsonWriter& json, const Runtime& rt,
                         const std::vector<Target>* targets = nullptr);
// Writes one variable's value as the dump shows it (a sound by its name).
void write_var(JsonWriter& json, const Runtime& rt, const VarValue& value);
// Writes targets as an array of {id, role, label, value, amount, on, area}.
void write_targets(JsonWriter& json, const std::vector<Target>& targets);
// The targets alone, as the web page's screen-reader layer reads them.
std::string targets_json(const std::vector<Target>& targets);
// The grown-up check's state as the dump's "check" object.
void write_check(JsonWriter& json, const GrownUpCheck& check);
// The parent's corner's state as the dump's "corner" object.
void write_corner(JsonWriter& json, const ParentsCorner& corner);
// The whole dump on one line: the runtime's state, then links, shares, sdk,
// ads (what the SDK shows: banner, interstitial, consent_form and how far a
// held choice of the form has filled, consent_hold from 0 to 1), the
// keyboard's focus, the grown-up check, the parent's corner and the build's
// version.
std::string dump_json(const Runtime& rt, const DumpRecords& records);

}  // namespace plat
