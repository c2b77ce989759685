/*
 * Turns the JSON text of a scene file into plain data, a node tree and a timeline, and keeps
 * parsed results in a process-wide cache. loadSceneFile resolves the asset name to a path, returns
 * the cached data while time and size match, and otherwise passes the text to parseSceneFile.
 * There one Parser walks the Jansson document, with node() recursing through the children and
 * timeline() reading animations first and tracks second. Small readers underneath return an empty
 * optional for absent or mistyped values, so a bad field is dropped without failing the file.
 */
#include "engine/scene/scene_file.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Owns one Jansson reference.
struct JsonHandle {
    // Null after a failed parse, which json_decref accepts.
    json_t* json;
    explicit JsonHandle(json_t* j) : json(j) {}
    // Two handles on one reference would release it twice, so copying is disabled.
    JsonHandle(const JsonHandle&) = delete;
    JsonHandle& operator=(const JsonHandle&) = delete;
    ~JsonHandle() { json_decref(json); }
};

// --- reading values; a field of the wrong type reads as absent

std::optional<double> numberOf(const json_t* value) {
    // The json_is_ macros test for null first, so the result of json_object_get for a missing key
    // can be passed straight in.
    if (!json_is_number(value))
        return std::nullopt;
    double n = json_number_value(value);
    if (!std::isfinite(n))
        return std::nullopt;
    return n;
}

std::optional<double> numberField(const json_t* object, const char* key) {
    return numberOf(json_object_get(object, key));
}

int clampToInt(double n) {
    return static_cast<int>(std::clamp(std::lround(n), -(1L << 30), 1L << 30));
}

// Elements after the second are ignored, but one unreadable element of the two rejects the pair:
// [3, "x"] reads as absent, not as (3, 0).
std::optional<Vec2> pairOf(const json_t* value) {
    if (!json_is_array(value) || json_array_size(value) < 2)
        return std::nullopt;
    auto x = numberOf(json_array_get(value, 0));
    auto y = numberOf(json_array_get(value, 1));
    if (!x || !y)
        return std::nullopt;
    return Vec2{static_cast<float>(*x), static_cast<float>(*y)};
}

// A number scales both axes; [sx, sy] each.
std::optional<Vec2> scaleOf(const json_t* value) {
    if (auto s = numberOf(value))
        return Vec2{static_cast<float>(*s), static_cast<float>(*s)};
    return pairOf(value);
}

// Rounds, then clamps: 127.5 becomes 128, 300 becomes 255 and -4 becomes 0.
uint8_t byteOf(double n) {
    return static_cast<uint8_t>(std::clamp(std::lround(n), 0L, 255L));
}

std::optional<Color3B> colorOf(const json_t* value) {
    if (!json_is_array(value) || json_array_size(value) < 3)
        return std::nullopt;
    auto r = numberOf(json_array_get(value, 0));
    auto g = numberOf(json_array_get(value, 1));
    auto b = numberOf(json_array_get(value, 2));
    if (!r || !g || !b)
        return std::nullopt;
    return Color3B{byteOf(*r), byteOf(*g), byteOf(*b)};
}

// A missing or mistyped field gives an empty string, so callers cannot tell it from a written "".
std::string textField(const json_t* object, const char* key) {
    const json_t* value = json_object_get(object, key);
    return json_is_string(value) ? std::string(json_string_value(value), json_string_length(value))
                                 : std::string{};
}

// Only JSON true and false count; the numbers 0 and 1 read as absent.
std::optional<bool> boolOf(const json_t* value) {
    if (!json_is_boolean(value))
        return std::nullopt;
    return json_is_true(value);
}

// --- the node tree

std::optional<SceneNodeKind> kindNamed(const std::string& kind) {
    // Names match exactly, case included. "Bone" maps to Sprite, so Skeleton::changeBonePicture,
    // which casts to Sprite, works on bones built from a file.
    static const std::map<std::string, SceneNodeKind> kinds = {
        {"Node", SceneNodeKind::Node},   {"Sprite", SceneNodeKind::Sprite},
        {"Bone", SceneNodeKind::Sprite}, {"Particle", SceneNodeKind::Particle},
        {"Layer", SceneNodeKind::Layer}, {"Skeleton", SceneNodeKind::Skeleton},
    };
    auto it = kinds.find(kind);
    if (it == kinds.end())
        return std::nullopt;
    return it->second;
}

// Holds nothing but the destination for warnings, so one instance reads both halves of a file and
// the warnings land in one list in parse order.
class Parser {
  public:
    explicit Parser(std::vector<std::string>* warnings) : warnings_(warnings) {}

    // Reads the object's own fields, then recurses into "children", so the spec tree keeps the
    // nesting and sibling order of the document.
    SceneNodeSpec node(const json_t* object) {
        SceneNodeSpec spec;
        spec.name = textField(object, "name");
        std::string kind = textField(object, "kind");
        // A missing or non-string kind is empty here and stays a plain Node without a warning;
        // only a written but unknown name warns.
        if (!kind.empty()) {
            if (auto known = kindNamed(kind)) {
                spec.kind = *known;
            } else {
                warn("node \"" + spec.name + "\" has unknown kind \"" + kind + "\", made a plain Node");
            }
        }
        spec.position = pairOf(json_object_get(object, "position"));
        spec.anchor = pairOf(json_object_get(object, "anchor"));
        // Negative sides are raised to 0 separately: [-5, 20] becomes 0 by 20.
        if (auto size = pairOf(json_object_get(object, "size")))
            spec.size = Size{std::max(0.0f, size->x), std::max(0.0f, size->y)};
        spec.scale = scaleOf(json_object_get(object, "scale"));
        if (auto r = numberField(object, "rotation"))
            spec.rotation = static_cast<float>(*r);
        spec.visible = boolOf(json_object_get(object, "visible"));
        if (auto o = numberField(object, "opacity"))
            spec.opacity = byteOf(*o);
        spec.color = colorOf(json_object_get(object, "color"));
        if (auto z = numberField(object, "localZ"))
            spec.localZ = clampToInt(*z);
        if (auto tag = numberField(object, "tag"))
            spec.tag = clampToInt(*tag);
        spec.picture = textField(object, "picture");
        spec.particle = textField(object, "particle");
        const json_t* children = json_object_get(object, "children");
        // Entries that are not objects are skipped without a warning.
        if (json_is_array(children)) {
            spec.children.reserve(json_array_size(children));
            size_t index;
            const json_t* child;
            json_array_foreach(children, index, child) {
                if (json_is_object(child))
                    spec.children.push_back(node(child));
            }
        }
        return spec;
    }

    // Without a timeline object this returns the defaults: 60 fps, duration 0 and no tracks.
    // Animations and tracks are read before the duration is settled, because both can decide it.
    TimelineData timeline(const json_t* object) {
        TimelineData data;
        if (!json_is_object(object))
            return data;
        // Zero or a negative rate keeps the default of 60. ActionTimeline::step multiplies by the
        // rate, so at 0 playback would stand still.
        if (auto fps = numberField(object, "fps"); fps && *fps > 0)
            data.fps = *fps;
        int lastFrame = 0;     // of any animation or key
        int lastAnimated = 0;  // of any animation
        const json_t* animations = json_object_get(object, "animations");
        if (json_is_array(animations)) {
            size_t index;
            const json_t* entry;
            json_array_foreach(animations, index, entry) {
                std::string name = textField(entry, "name");
                // The first animation of a name wins; later duplicates and unnamed entries are
                // dropped. An entry that is not an object ends here too, since no name is found in
                // it.
                if (name.empty() || data.findAnimation(name))
                    continue;
                auto start = numberField(entry, "start");
                auto end = numberField(entry, "end");
                // The start is raised to at least 0 and the end to at least the start, so start 40
                // with end 10 becomes the single frame 40.
                AnimationInfo info{name, std::max(0, start ? clampToInt(*start) : 0), 0};
                info.endIndex = std::max(info.startIndex, end ? clampToInt(*end) : info.startIndex);
                lastFrame = std::max(lastFrame, info.endIndex);
                lastAnimated = std::max(lastAnimated, info.endIndex);
                data.animations.push_back(std::move(info));
            }
        }
        const json_t* tracks = json_object_get(object, "tracks");
        if (json_is_object(tracks)) {
            const char* path;
            const json_t* properties;
            // json_object_foreach needs a non-const object, hence the cast; the loop only reads.
            json_object_foreach(const_cast<json_t*>(tracks), path, properties) {
                if (!json_is_object(properties))
                    continue;
                const char* property;
                const json_t* keys;
                json_object_foreach(const_cast<json_t*>(properties), property, keys) {
                    // The this-> is needed because the new variable already hides the method of
                    // the same name inside its own initializer.
                    auto track = this->track(path, property, keys);
                    if (!track)
                        continue;
                    // track() returns no track without keys and sorts them by frame, so back()
                    // exists and holds the highest frame. It has to be read before the track is
                    // moved away.
                    lastFrame = std::max(lastFrame, track->keys.back().frame);
                    (track->property == TrackProperty::Event ? data.events : data.tracks)
                        .push_back(std::move(*track));
                }
            }
        }
        // With an animation ending at 60, a written duration of 50 becomes 60. A missing or
        // negative duration falls back to the last frame of the animations and keys; a written one
        // is not raised to cover later keys.
        auto duration = numberField(object, "duration");
        // Every animation fits in the timeline, whatever the duration says.
        data.duration =
            duration && *duration >= 0 ? std::max(clampToInt(*duration), lastAnimated) : lastFrame;
        return data;
    }

  private:
    void warn(std::string line) {
        if (warnings_)
            warnings_->push_back(std::move(line));
    }

    static std::optional<TrackProperty> propertyNamed(const std::string& name) {
        static const std::map<std::string, TrackProperty> properties = {
            {"position", TrackProperty::Position}, {"scale", TrackProperty::Scale},
            {"rotation", TrackProperty::Rotation}, {"opacity", TrackProperty::Opacity},
            {"visible", TrackProperty::Visible},   {"picture", TrackProperty::Picture},
            {"event", TrackProperty::Event},
        };
        auto it = properties.find(name);
        if (it == properties.end())
            return std::nullopt;
        return it->second;
    }

    // The variant alternative chosen here must match the one that setValue() and collectEvents()
    // in the timeline take out with std::get, which throws on a mismatch. A value of the wrong
    // shape leaves the switch and returns nothing, which drops its key.
    static std::optional<KeyValue> valueOf(TrackProperty property, const json_t* value) {
        switch (property) {
            case TrackProperty::Position:
                if (auto v = pairOf(value))
                    return KeyValue{*v};
                break;
            case TrackProperty::Scale:
                if (auto v = scaleOf(value))
                    return KeyValue{*v};
                break;
            case TrackProperty::Rotation:
                if (auto v = numberOf(value))
                    return KeyValue{static_cast<float>(*v)};
                break;
            case TrackProperty::Opacity:
                // Stays an unrounded float so that tweens blend between exact values; setValue()
                // rounds when it applies the result.
                if (auto v = numberOf(value))
                    return KeyValue{static_cast<float>(std::clamp(*v, 0.0, 255.0))};
                break;
            case TrackProperty::Visible:
                if (auto v = boolOf(value))
                    return KeyValue{*v};
                break;
            case TrackProperty::Picture:
            case TrackProperty::Event:
                if (json_is_string(value))
                    return KeyValue{std::string(json_string_value(value))};
                break;
        }
        return std::nullopt;
    }

    // Builds one track in three passes: split the path, read the keys, then sort and merge them.
    // An unknown property warns, while keys that are not an array, or of which none is readable,
    // make the track vanish silently.
    std::optional<Track> track(const char* path, const char* propertyName, const json_t* keys) {
        auto property = propertyNamed(propertyName);
        if (!property) {
            warn(std::string("track \"") + path + "\" has unknown property \"" + propertyName +
                 "\", skipped");
            return std::nullopt;
        }
        if (!json_is_array(keys))
            return std::nullopt;
        Track track;
        track.path = path;
        track.property = *property;
        size_t start = 0;
        // The loop runs one past the last character so that the final part is stored too. "a//b/"
        // gives "a" and "b"; an empty path gives no steps.
        for (size_t i = 0; i <= track.path.size(); ++i) {
            if (i == track.path.size() || track.path[i] == '/') {
                if (i > start)
                    track.steps.push_back(track.path.substr(start, i - start));
                start = i + 1;
            }
        }
        size_t index;
        const json_t* entry;
        json_array_foreach(keys, index, entry) {
            auto frame = numberField(entry, "frame");
            auto value = valueOf(*property, json_object_get(entry, "value"));
            // The sign is tested before rounding, so a frame of -0.4 drops the key instead of
            // becoming 0.
            if (!frame || *frame < 0 || !value)
                continue;  // a key without a frame or a readable value
            bool tween = boolOf(json_object_get(entry, "tween")).value_or(false);
            track.keys.push_back(Keyframe{clampToInt(*frame), std::move(*value), tween});
        }
        if (track.keys.empty())
            return std::nullopt;
        // One key per frame, the last written winning.
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
        // Keys 10:A, 0:B, 10:C sort to 0:B, 10:A, 10:C, and C then replaces A. Frames are compared
        // after rounding, so 9.6 and 10 collide as well. Distinct frames matter later, because
        // applyFrame() divides by the gap between neighbouring keys.
        std::vector<Keyframe> unique;
        for (auto& key : track.keys) {
            if (!unique.empty() && unique.back().frame == key.frame) {
                unique.back() = std::move(key);
            } else {
                unique.push_back(std::move(key));
            }
        }
        track.keys = std::move(unique);
        return track;
    }

    // Not owned; null turns warnings off.
    std::vector<std::string>* warnings_;
};

// One parsed file with the time and size it had on disk just before it was read. The data is
// shared, so dropping an entry does not affect timelines that still hold it.
struct CacheEntry {
    std::filesystem::file_time_type modified;
    uintmax_t size = 0;
    std::shared_ptr<const SceneFileData> data;
};

// Keyed by full path, so asset names that resolve to the same file share one entry.
std::map<std::string, CacheEntry>& cache() {
    static std::map<std::string, CacheEntry> entries;
    return entries;
}

}  // namespace

// The pointer refers into the animations vector, so it must not outlive this data.
const AnimationInfo* TimelineData::findAnimation(const std::string& name) const {
    for (const AnimationInfo& info : animations)
        if (info.name == name)
            return &info;
    return nullptr;
}

std::shared_ptr<const SceneFileData> parseSceneFile(const std::string& text, const std::string& name,
                                                    std::string* error, std::vector<std::string>* warnings) {
    json_error_t jsonError;
    // With flags 0 Jansson accepts only an object or an array at the top level, which leaves
    // arrays for the test below to refuse. Values read from the document are borrowed and must be
    // copied before this handle is destroyed.
    JsonHandle document(json_loadb(text.data(), text.size(), 0, &jsonError));
    if (!document.json) {
        if (error)
            *error = "not valid JSON (" + std::string(jsonError.text) + " at line " +
                     std::to_string(jsonError.line) + ", column " + std::to_string(jsonError.column) + ")";
        return nullptr;
    }
    if (!json_is_object(document.json)) {
        if (error)
            *error = "the top level is not an object";
        return nullptr;
    }
    auto data = std::make_shared<SceneFileData>();
    data->name = name;
    Parser parser(warnings);
    const json_t* root = json_object_get(document.json, "root");
    if (json_is_object(root))
        data->root = parser.node(root);
    data->timeline = parser.timeline(json_object_get(document.json, "timeline"));
    // One of the two halves is enough. A file with only a timeline passes here, and
    // SceneReader::createNode reports the missing root itself.
    if (!data->root && !json_is_object(json_object_get(document.json, "timeline"))) {
        if (error)
            *error = "neither a \"root\" node nor a \"timeline\"";
        return nullptr;
    }
    return data;
}

std::shared_ptr<const SceneFileData> loadSceneFile(const std::string& name) {
    std::string path = Files::instance().fullPath(name);
    if (path.empty()) {
        log("scene file \"%s\" not found", name.c_str());
        return nullptr;
    }
    std::error_code ec;
    // Time and size are taken before the text is read. If the file is rewritten in between, the
    // entry carries the older stamp, so the next load sees a mismatch and parses again.
    auto modified = std::filesystem::last_write_time(path, ec);
    uintmax_t size = std::filesystem::file_size(path, ec);
    auto found = cache().find(path);
    if (found != cache().end() && !ec && found->second.modified == modified && found->second.size == size)
        return found->second.data;

    auto text = readWholeFile(path);
    if (!text) {
        log("scene file \"%s\" could not be read", name.c_str());
        return nullptr;
    }
    std::string error;
    std::vector<std::string> warnings;
    auto data = parseSceneFile(*text, name, &error, &warnings);
    if (!data) {
        log("scene file \"%s\" is broken: %s", name.c_str(), error.c_str());
        // An entry left from the file's earlier contents would otherwise keep that old parse in
        // memory.
        cache().erase(path);
        return nullptr;
    }
    for (const std::string& warning : warnings)
        log("scene file \"%s\": %s", name.c_str(), warning.c_str());
    // Without a size to compare later, the result is returned but not stored.
    if (!ec)
        cache()[path] = CacheEntry{modified, size, data};
    return data;
}

void purgeSceneFileCache() {
    cache().clear();
}

}  // namespace engine
