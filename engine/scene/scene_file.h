#pragma once
// The parsed form of a scene file: a node tree description and a timeline description, both plain data.
//
// SceneReader turns the tree into nodes and ActionTimeline plays the timeline; both get the data through
// loadSceneFile(), which parses each file once and hands out the same immutable copy until the file
// changes on disk. The format itself is described in docs/scene-files.md. Main thread only, like the
// scene graph.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

enum class SceneNodeKind { Node, Sprite, Particle, Layer, Skeleton };

// One node of the tree as the file gives it; unset optionals keep the created node's own defaults.
struct SceneNodeSpec {
    SceneNodeKind kind = SceneNodeKind::Node;
    std::string name;
    std::optional<Vec2> position;
    std::optional<Vec2> anchor;
    std::optional<Size> size;
    std::optional<Vec2> scale;  // x and y
    std::optional<float> rotation;
    std::optional<bool> visible;
    std::optional<uint8_t> opacity;
    std::optional<Color3B> color;
    int localZ = 0;
    std::optional<int> tag;
    std::string picture;   // Sprite
    std::string particle;  // Particle
    std::vector<SceneNodeSpec> children;
};

enum class TrackProperty { Position, Scale, Rotation, Opacity, Visible, Picture, Event };

// Position and scale are Vec2, rotation and opacity float, visible bool, picture and event text.
using KeyValue = std::variant<Vec2, float, bool, std::string>;

struct Keyframe {
    int frame = 0;
    KeyValue value;
    bool tween = false;  // linear towards the next keyframe; otherwise the value holds until the next one
};

// The keyframes of one property of one node; the node is found from the timeline's node by names.
struct Track {
    std::string path;                // as written: "a/b", "" for the timeline's own node
    std::vector<std::string> steps;  // the path split at '/', empty parts dropped
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;  // sorted by frame, one per frame, never empty
};

struct AnimationInfo {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;  // inclusive, >= startIndex
};

struct TimelineData {
    double fps = 60;
    int duration = 0;  // the last frame; frames run 0 to duration
    std::vector<AnimationInfo> animations;
    std::vector<Track> tracks;  // every property except events
    std::vector<Track> events;  // event tracks, kept apart: they fire, they set nothing

    const AnimationInfo* findAnimation(const std::string& name) const;
};

struct SceneFileData {
    std::string name;  // the asset name it was loaded by
    std::optional<SceneNodeSpec> root;
    TimelineData timeline;
};

// Parses a scene file's text. On failure returns null and sets `error` to one line saying why.
// `warnings` (optional) collects content that was skipped: unknown kinds and track properties.
std::shared_ptr<const SceneFileData> parseSceneFile(const std::string& text, const std::string& name,
                                                    std::string* error,
                                                    std::vector<std::string>* warnings = nullptr);

// The parsed file for an asset name, found through the search paths. Parsed once and cached by full path
// until the file's size or modification time changes. A missing or malformed file gives null and one log
// line naming it; skipped content gives one log line per item the first time the file is parsed.
std::shared_ptr<const SceneFileData> loadSceneFile(const std::string& name);

// Forgets every cached parse (the next load reads the files again).
void purgeSceneFileCache();

}  // namespace engine
