#include "platform/dump.h"

#include "platform/version.h"

namespace plat {

namespace {

// Writes a list of texts as a JSON array.
void write_texts(JsonWriter& j, const std::vector<std::string>* texts) {
    j.begin_array();
    if (texts)
        for (const std::string& t : *texts) j.value(std::string_view(t));
    j.end_array();
}

// Writes variables, each as a key and its value, into an open object.
void write_vars(JsonWriter& j, const Runtime& rt, const auto& read_vars) {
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
    if (!e.kind().art.empty()) {
        j.key("bbox");
        write_rect(j, e.bbox());
        j.key("press");
        write_rect(j, e.press_area());
    }
    j.key("vars");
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
            for (AudioHandle h : v) j.value(std::string_view(rt.sound_name(h)));
            j.end_array();
        }
    };
    std::visit(Writer{j, rt}, value);
}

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
        j.key("area");
        write_rect(j, t.area);
        j.end_object();
    }
    j.end_array();
}

std::string targets_json(const std::vector<Target>& targets) {
    JsonWriter j;
    write_targets(j, targets);
    return j.str();
}

void write_runtime_state(JsonWriter& j, const Runtime& rt) {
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
    if (const Globals* g = rt.globals())
        write_vars(j, rt, [&](const VarSink& out) { g->read_vars(out); });
    j.end_object();

    j.key("targets");
    write_targets(j, rt.targets());
}

std::string dump_json(const Runtime& rt, const DumpRecords& records) {
    JsonWriter j;
    j.begin_object();
    write_runtime_state(j, rt);
    j.key("links");
    write_texts(j, records.links);
    j.key("shares");
    write_texts(j, records.shares);
    j.key("sdk");
    j.begin_array();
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
    j.value(static_cast<long long>(records.focus));
    j.key("version");
    j.value(app_version());
    j.end_object();
    return j.str();
}

}  // namespace plat
