/*
 * Finds scene nodes for scripts and writes the scene out as JSON. Both uses rest on drawingOrder,
 * which flattens the tree and marks whether each node is really shown; the search walks that list
 * from its end, the dump from its start. The list holds raw node pointers and is rebuilt on each
 * call, so it must not outlive a change to the tree.
 */
#include "desktop/targets.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace desktop {
namespace {

struct Drawn {
    engine::Node* node;
    bool shown;
    float globalZ;
    size_t order;
};

// Visits the leading children with negative local z, then the node, then the remaining children:
// local z of -1, 0 and 2 gives child, node, child, child. This counts on getChildren() being
// sorted by local z, as the first loop stops at the first child that is not negative.
void collect(engine::Node* node, bool shown, std::vector<Drawn>& out) {
    // A hidden node hides its whole subtree, whatever the flags of its descendants say.
    shown = shown && node->isVisible();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collect(children[i], shown, out);
    out.push_back({node, shown, node->getGlobalZOrder(), out.size()});
    for (; i < children.size(); ++i)
        collect(children[i], shown, out);
}

// Drawing order: global z first, then scene-graph order.
std::vector<Drawn> drawingOrder(engine::Node* root) {
    std::vector<Drawn> all;
    if (root)
        collect(root, true, all);
    // The sort must be stable: nodes of equal global z keep the order in which collect() put them.
    std::stable_sort(all.begin(), all.end(),
                     [](const Drawn& a, const Drawn& b) { return a.globalZ < b.globalZ; });
    return all;
}

// Empty parts are dropped, so "/a//b" equals "a/b", and an empty path gives no parts, which
// matches() refuses.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

bool matches(engine::Node* node, const std::vector<std::string>& parts) {
    if (parts.empty() || node->getName() != parts.back())
        return false;
    std::vector<std::string> ancestors;  // nearest first
    for (engine::Node* p = node->getParent(); p; p = p->getParent())
        if (!p->getName().empty())
            ancestors.push_back(p->getName());
    // Keeps the index below in range: three parts need at least two named ancestors.
    if (ancestors.size() + 1 < parts.size())
        return false;
    // Compares from the node upwards. For "a/b/c", ancestors[0] must be parts[1], "b", and
    // ancestors[1] must be parts[0], "a". Further ancestors are ignored, so a path need not start
    // at the root.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (ancestors[i] != parts[parts.size() - 2 - i])
            return false;
    return true;
}

std::string kindOf(const engine::Node* node) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When it
    // fails, the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status), std::free);
    std::string kind = status == 0 && name ? name.get() : typeid(*node).name();
    if (auto colon = kind.rfind("::"); colon != std::string::npos)
        kind = kind.substr(colon + 2);
    return kind;
}

// Rounds to three decimals, so 0.12345 is written as 0.123 and float noise stays out of the dump.
std::string number(float v) {
    return engine::jsonNumber(std::round(static_cast<double>(v) * 1000.0) / 1000.0);
}

}  // namespace

engine::Rect worldBoundingBox(const engine::Node* node) {
    const engine::Size& s = node->getContentSize();
    return node->getNodeToWorldTransform().apply(engine::Rect{0, 0, s.width, s.height});
}

// Names are gathered from the node up to the root, then joined in reverse.
std::string nodePath(const engine::Node* node) {
    std::vector<std::string> names;
    for (const engine::Node* n = node; n; n = n->getParent())
        if (!n->getName().empty())
            names.push_back(n->getName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : "/") + *it;
    return path;
}

engine::Node* findNodeByPath(const std::string& path, engine::Node* root) {
    auto parts = split(path);
    auto order = drawingOrder(root);
    // Two full passes, so a shown node wins even over a hidden match that lies above it in the
    // drawing order.
    for (bool wantShown : {true, false})
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (it->shown == wantShown && matches(it->node, parts))
                return it->node;
    return nullptr;
}

std::optional<engine::Vec2> resolveTarget(const std::string& target, engine::Node* root) {
    float x, y;
    char comma, rest;
    // The fourth conversion is there to catch trailing text: "12,34" fills three fields and is a
    // point, while "12,34x" fills four and is looked up as a node path.
    if (std::sscanf(target.c_str(), "%f%c%f%c", &x, &comma, &y, &rest) == 3 && comma == ',')
        return engine::Vec2{x, y};
    engine::Node* node = findNodeByPath(target, root);
    if (!node)
        return std::nullopt;
    return worldBoundingBox(node).center();
}

std::string dumpTree(engine::Node* root) {
    std::string out = "[";
    bool first = true;
    for (const Drawn& d : drawingOrder(root)) {
        const engine::Node* n = d.node;
        engine::Rect box = worldBoundingBox(n);
        out += first ? "" : ",";
        first = false;
        out += "{\"path\":" + engine::jsonQuote(nodePath(n)) + ",\"kind\":" + engine::jsonQuote(kindOf(n)) +
               ",\"visible\":" + (n->isVisible() ? "true" : "false") +
               ",\"shown\":" + (d.shown ? "true" : "false") +
               ",\"opacity\":" + std::to_string(n->getOpacity()) + ",\"position\":[" +
               number(n->getPositionX()) + "," + number(n->getPositionY()) + "],\"scale\":[" +
               number(n->getScaleX()) + "," + number(n->getScaleY()) +
               "],\"rotation\":" + number(n->getRotation()) + ",\"box\":[" + number(box.origin.x) + "," +
               number(box.origin.y) + "," + number(box.size.width) + "," + number(box.size.height) + "]}";
    }
    return out + "]";
}

}  // namespace desktop
