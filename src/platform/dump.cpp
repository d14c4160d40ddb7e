/*
 * Serialises a running app's state as JSON, piece by piece, through one JsonWriter passed from
 * function to function. Most helpers write one complete value after a key the caller has written;
 * the runtime, check and corner writers instead add their own keys to an object the caller has
 * opened and will close. dump_json strings these together into the whole dump, and targets_json
 * gives the targets alone. The state is taken by const reference or pointer and only read.
 */
#include "platform/dump.h"

#include "platform/version.h"

namespace plat {

namespace {

// Writes a list of texts as a JSON array.
void write_texts(JsonWriter& j, const std::vector<std::string>* texts) {
    // The brackets are written even for a null list, so the key before it still gets a value: null
    // and empty both come out as [].
    j.begin_array();
    if (texts)
        for (const std::string& t : *texts) j.value(std::string_view(t));
    j.end_array();
}

// Writes variables, each as a key and its value, into an open object.
void write_vars(JsonWriter& j, const Runtime& rt, const auto& read_vars) {
    // read_vars is any callable that hands each variable in turn to the sink it is given, which
    // lets elements and globals share this code. Each call must write one key and exactly one
    // value, or the JSON breaks.
    read_vars([&](std::string_view name, const VarValue& value) {
        j.key(name);
        write_var(j, rt, value);
    });
}

// A rectangle as [left, top, right, bottom].
void write_rect(JsonWriter& j, const Rect& r) {
    j.begin_array();
    j.value(r.left);
    j.value(r.top);
    j.value(r.right);
    j.value(r.bottom);
    j.end_array();
}

void write_element(JsonWriter& j, const Runtime& rt, const Element& e) {
    j.begin_object();
    j.key("kind");
    j.value(std::string_view(e.kind().name));
    j.key("x");
    j.value(e.x);
    j.key("y");
    j.value(e.y);
    j.key("depth");
    j.value(e.depth());
    // A kind without art has neither bbox nor press, so a reader must allow for both keys being
    // absent.
    if (!e.kind().art.empty()) {
        j.key("bbox");
        write_rect(j, e.bbox());
        j.key("press");
        write_rect(j, e.press_area());
    }
    j.key("vars");
    // The variables get an object of their own, so one named "x" or "depth" cannot clash with the
    // element's own keys.
    j.begin_object();
    write_vars(j, rt, [&](const VarSink& out) { e.read_vars(out); });
    j.end_object();
    j.end_object();
}

void write_voice(JsonWriter& j, const VoiceInfo& v) {
    j.begin_object();
    j.key("sound");
    j.value(std::string_view(v.sound_name));
    j.key("position");
    j.value(v.position);
    j.key("length");
    j.value(v.length);
    j.key("paused");
    j.value(v.paused);
    j.key("looping");
    j.value(v.looping);
    j.end_object();
}

// A target's role as the dump and the web page's screen-reader layer name it.
std::string_view role_name(Target::Role role) {
    // With no default case, a compiler that warns about unhandled enumerators can point out a
    // newly added role.
    switch (role) {
        case Target::Role::Button:
            return "button";
        case Target::Role::Toggle:
            return "toggle";
        case Target::Role::Slider:
            return "slider";
        case Target::Role::Text:
            return "text";
        case Target::Role::Heading:
            return "heading";
    }
    // Reached only by a value outside the cases above; without it the function would run off its
    // end, which is undefined behaviour.
    return "text";
}

void write_sdk_call(JsonWriter& j, const SdkCall& call) {
    j.begin_object();
    j.key("api");
    j.value(std::string_view(call.api));
    j.key("call");
    j.value(std::string_view(call.call));
    j.key("args");
    write_texts(j, &call.args);
    j.end_object();
}

}  // namespace

// The type held in the variant picks the overload of Writer, and each overload writes one value,
// as the key before it requires. The runtime is needed only to turn sound handles into names.
void write_var(JsonWriter& j, const Runtime& rt, const VarValue& value) {
    struct Writer {
        JsonWriter& j;
        const Runtime& rt;
        void operator()(bool v) const { j.value(v); }
        void operator()(int v) const { j.value(v); }
        void operator()(double v) const { j.value(v); }
        void operator()(const std::string& v) const { j.value(std::string_view(v)); }
        void operator()(AudioHandle v) const { j.value(std::string_view(rt.sound_name(v))); }
        void operator()(const std::vector<AudioHandle>& v) const {
            j.begin_array();
            // Names keep the list's order and its repeats, so an entry's index matches the
            // variable's own.
            for (AudioHandle h : v) j.value(std::string_view(rt.sound_name(h)));
            j.end_array();
        }
    };
    std::visit(Writer{j, rt}, value);
}

// Some keys depend on the target: value and amount appear only for a slider, on only for a toggle,
// and hold only where a press must last. A reader should take an absent key as not applying, not
// as zero or false.
void write_targets(JsonWriter& j, const std::vector<Target>& targets) {
    j.begin_array();
    for (const Target& t : targets) {
        j.begin_object();
        j.key("id");
        j.value(static_cast<long long>(t.id));
        j.key("role");
        j.value(role_name(t.role));
        j.key("label");
        j.value(std::string_view(t.label));
        if (t.role == Target::Role::Slider) {
            j.key("value");
            j.value(std::string_view(t.value));
            j.key("amount");
            j.value(t.amount);
        }
        if (t.role == Target::Role::Toggle) {
            j.key("on");
            j.value(t.on);
        }
        if (t.hold_frames > 0) {
            // Seconds a press must stay down to count.
            j.key("hold");
            // The cast keeps the fraction: at a rate of 60, 90 frames would give 1.5, where
            // whole-number division would give 1.
            j.value(double(t.hold_frames) / kNominalFrameRate);
        }
        j.key("area");
        write_rect(j, t.area);
        j.end_object();
    }
    j.end_array();
}

// The result is a bare array, not an object with a "targets" key as in the full dump; no targets
// give [].
std::string targets_json(const std::vector<Target>& targets) {
    JsonWriter j;
    write_targets(j, targets);
    return j.str();
}

// Must be called between begin_object and end_object of the same writer. The object stays open on
// return, so the caller can add further keys, which must differ from the ones used here.
void write_runtime_state(JsonWriter& j, const Runtime& rt, const std::vector<Target>* targets) {
    j.key("frame");
    j.value(static_cast<long long>(rt.frames_run()));
    j.key("screen");
    j.value(std::string_view(rt.screen()));
    j.key("starting");
    j.value(rt.screen_starting());
    j.key("ended");
    j.value(rt.ended());
    j.key("power_saving");
    j.value(rt.power_saving());
    j.key("reduced_motion");
    j.value(rt.reduced_motion());
    j.key("display");
    j.begin_object();
    j.key("width");
    j.value(rt.input().display_width);
    j.key("height");
    j.value(rt.input().display_height);
    j.end_object();

    j.key("elements");
    j.begin_array();
    for (const Element* e : rt.elements()) write_element(j, rt, *e);
    j.end_array();

    j.key("voices");
    j.begin_array();
    for (const VoiceInfo& v : rt.audio().voices()) write_voice(j, v);
    j.end_array();

    j.key("globals");
    j.begin_object();
    // Without globals the object is still written, as {}, so the key is present in either case.
    if (const Globals* g = rt.globals())
        write_vars(j, rt, [&](const VarSink& out) { g->read_vars(out); });
    j.end_object();

    j.key("targets");
    // Only a null pointer falls back to the runtime's targets; a list that is given but empty is
    // written as [].
    write_targets(j, targets ? *targets : rt.targets());
}

// The grown-up check: whether it is on and shown, its number and words,
// what is typed, the wrong answers and the lock's seconds left
void write_check(JsonWriter& j, const GrownUpCheck& check) {
    // Adds one key with its object, so the caller must have an object open.
    j.key("check");
    j.begin_object();
    j.key("enabled");
    j.value(check.enabled());
    j.key("shown");
    j.value(check.shown());
    j.key("number");
    j.value(check.number());
    j.key("words");
    j.value(std::string_view(check.words()));
    j.key("entered");
    j.value(std::string_view(check.entered()));
    j.key("wrong");
    j.value(check.wrong_answers());
    j.key("locked_seconds");
    j.value(check.locked_seconds());
    j.end_object();
}

// The parent's corner: whether its page is open, the icon's hold, the
// sleep timer, and the settings with the gain they give the mix
void write_corner(JsonWriter& j, const ParentsCorner& corner) {
    // Like write_check, this needs an object already open in the writer.
    j.key("corner");
    j.begin_object();
    j.key("open");
    j.value(corner.open());
    j.key("about");
    j.value(corner.about_open());
    j.key("hold_seconds");
    j.value(corner.hold_seconds());
    j.key("sleep_minutes");
    j.value(corner.sleep_minutes());
    j.key("sleep_seconds_left");
    j.value(corner.sleep_seconds_left());
    j.key("asleep");
    j.value(corner.asleep());
    j.key("volume_percent");
    j.value(corner.settings().volume_percent);
    j.key("wifi_only");
    j.value(corner.settings().wifi_only);
    j.key("keep_playing");
    j.value(corner.settings().keep_playing);
    j.key("gain");
    // A volume of 80 percent halfway through a fade, with a fade gain of 0.5, gives 0.4. Dividing
    // by 100.0 rather than 100 keeps a whole-number percent from being cut to 0.
    j.value(corner.settings().volume_percent / 100.0 * corner.fade_gain());
    j.end_object();
}

// The pointers in records are read during the call and not kept. With a default DumpRecords,
// links, shares and sdk are empty arrays, focus is 0, and ads, check and corner are left out
// altogether.
std::string dump_json(const Runtime& rt, const DumpRecords& records) {
    JsonWriter j;
    j.begin_object();
    write_runtime_state(j, rt, records.targets);
    j.key("links");
    write_texts(j, records.links);
    j.key("shares");
    write_texts(j, records.shares);
    j.key("sdk");
    j.begin_array();
    // "sdk" lists the recorded calls and "ads" below shows the simulated SDK's present state; they
    // come from separate pointers, so either may be there without the other.
    if (records.sdk_calls)
        for (const SdkCall& call : *records.sdk_calls) write_sdk_call(j, call);
    j.end_array();
    if (records.sdk) {
        j.key("ads");
        j.begin_object();
        j.key("banner");
        j.value(records.sdk->banner().shown);
        j.key("interstitial");
        j.value(records.sdk->interstitial_shown());
        j.key("consent_form");
        j.value(records.sdk->consent_form_shown());
        j.key("consent_hold");
        j.value(records.sdk->hold_fraction());
        j.end_object();
    }
    j.key("focus");
    // Cast like the ids in write_targets, so the focus can be matched with a target's id.
    j.value(static_cast<long long>(records.focus));
    if (records.check) write_check(j, *records.check);
    if (records.corner) write_corner(j, *records.corner);
    j.key("version");
    j.value(app_version());
    j.end_object();
    return j.str();
}

}  // namespace plat
