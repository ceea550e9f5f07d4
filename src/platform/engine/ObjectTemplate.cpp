/*
 * Parses a JSON description into a tree of nodes and builds game objects from that tree on demand.
 * FromBytes checks the bytes once and keeps the nodes in the template; Instantiate walks them
 * through Build on each call, so one template can make many separate trees. Component names stay
 * text until Build looks them up in a shared registry, so a factory must be registered before the
 * Instantiate that needs it, not before the parse. A template from FromBuilder has no nodes and
 * runs its function on a fresh object instead.
 */
#include "platform/engine/ObjectTemplate.h"

#include <map>

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"

namespace kb::engine {

struct ObjectTemplate::Node {
    std::string name;
    bool active = true;
    std::vector<std::string> components;
    std::vector<Node> children;
};

namespace {
// A static inside the function is built on first use, so registering from another file's static
// initialiser works whatever the initialisation order.
std::map<std::string, ObjectTemplate::ComponentFactory>& Registry() {
    static std::map<std::string, ObjectTemplate::ComponentFactory> r;
    return r;
}

bool ParseNode(const nlohmann::json& j, ObjectTemplate::Node& out, std::string& error);

// Goes depth first: an object gets its active state, then its components in listed order, then its
// children, so its factories run before any of its child objects exist.
GameObject* Build(const ObjectTemplate::Node& n, GameObject* parent) {
    GameObject* obj = GameObject::Create(n.name, parent);
    obj->SetActive(n.active);
    for (auto& c : n.components) {
        auto it = Registry().find(c);
        if (it == Registry().end()) {
            Kestro::LogUtil::LogErrorFormat("template object '{0}': unknown component '{1}'", n.name, c);
            continue;
        }
        it->second(obj);
    }
    for (auto& child : n.children)
        Build(child, obj);
    return obj;
}
} // namespace

namespace {
// Deeper than any template the game ships by far; a deeper one (a damaged or hostile bundle) would
// only exhaust the stack of the reader and of Build.
constexpr int kMaxDepth = 64;

bool ParseNodeAt(const nlohmann::json& j, ObjectTemplate::Node& out, std::string& error, int depth) {
    if (!j.is_object()) {
        error = "an object is not a JSON object";
        return false;
    }
    // The root is depth 0, so 64 levels below it pass and an object at depth 65 fails the whole
    // template.
    if (depth > kMaxDepth) {
        error = "objects are nested deeper than " + std::to_string(kMaxDepth);
        return false;
    }
    out.name = "GameObject";
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) {
            error = "\"name\" is not text";
            return false;
        }
        out.name = it->get<std::string>();
    }
    out.active = true;
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) {
            error = "\"active\" is not true or false";
            return false;
        }
        out.active = it->get<bool>();
    }
    if (j.contains("components")) {
        if (!j["components"].is_array()) {
            error = "\"components\" is not a list";
            return false;
        }
        // Entries that are not text are skipped without an error, while a "components" value that
        // is not a list fails the parse.
        for (auto& c : j["components"])
            if (c.is_string())
                out.components.push_back(c.get<std::string>());
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            error = "\"children\" is not a list";
            return false;
        }
        for (auto& c : j["children"]) {
            ObjectTemplate::Node child;
            if (!ParseNodeAt(c, child, error, depth + 1))
                return false;
            out.children.push_back(std::move(child));
        }
    }
    return true;
}

bool ParseNode(const nlohmann::json& j, ObjectTemplate::Node& out, std::string& error) {
    return ParseNodeAt(j, out, error, 0);
}
} // namespace

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromBytes(const std::string& name,
                                                          std::shared_ptr<const std::vector<uint8_t>> bytes) {
    // With exceptions off, bad input comes back as a discarded value; ParseNode is then not called
    // and the preset error text stands. The bytes pointer must not be null.
    auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    auto node = std::make_shared<Node>();
    std::string error = "not JSON";
    if (j.is_discarded() || !ParseNode(j, *node, error)) {
        Kestro::LogUtil::LogErrorFormat("template '{0}' is not readable: {1}", name, error);
        return nullptr;
    }
    auto t = std::make_shared<ObjectTemplate>();
    t->SetContent(name, std::move(bytes));
    t->root_ = std::move(node);
    return t;
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromBuilder(const std::string& name, Builder builder) {
    auto t = std::make_shared<ObjectTemplate>();
    t->SetContent(name, std::make_shared<const std::vector<uint8_t>>());
    t->builder_ = std::move(builder);
    return t;
}

GameObject* ObjectTemplate::Instantiate(GameObject* parent) const {
    if (root_)
        return Build(*root_, parent);
    // Without nodes the object takes the asset's name, while a parsed root takes the name in its
    // JSON, or "GameObject".
    GameObject* obj = GameObject::Create(name(), parent);
    if (builder_)
        builder_(obj);
    return obj;
}

void ObjectTemplate::RegisterComponent(const std::string& typeName, ComponentFactory factory) {
    // A second registration under the same name replaces the first, also for templates already
    // parsed.
    Registry()[typeName] = std::move(factory);
}

} // namespace kb::engine
