/*
 * Turns the JSON text of the application configuration into typed settings and answers questions
 * about them. Reading goes section by section through two helpers that check presence and type,
 * and the first problem ends it by throwing. The public entry point catches this and returns an
 * error, so callers see either a complete configuration or one message. The remaining methods work
 * on the finished values: they render the content security policy and decide which window may call
 * which command.
 */
#include "lib/application_config.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace teskar::desktop {

namespace {

using nlohmann::json;

// Thrown while reading; turned into the error sentence at the top.
struct ConfigFault {
    std::string message;
};

// The message joins place and key, for example "windows[main].width is missing"; a parent that is
// no object is reported the same way. The returned reference points into the parsed document and
// is valid only as long as that lives.
const json& member(const json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) {
        throw ConfigFault{where + "." + key + " is missing"};
    }
    return object.at(key);
}

template <class T>
T read(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    // The type is checked before converting because the library converts between numbers and
    // booleans: 1.5 or true would otherwise pass as an int. Types other than bool, int and string
    // are taken to be lists, so a new scalar type needs its own case here.
    const bool fits = std::is_same_v<T, bool>          ? value.is_boolean()
                      : std::is_same_v<T, int>         ? value.is_number_integer()
                      : std::is_same_v<T, std::string> ? value.is_string()
                                                       : value.is_array();
    if (!fits) throw ConfigFault{where + "." + key + " has the wrong type"};
    // For lists only the outer array was checked above; an element of the wrong type makes get
    // throw the library's exception, which build_application_context also catches.
    return value.get<T>();
}

WindowSpec read_window(const json& window) {
    const std::string where = "windows[main]";
    WindowSpec spec;
    spec.label = read<std::string>(window, "label", where);
    spec.start_url = read<std::string>(window, "content", where);
    spec.title = read<std::string>(window, "title", where);
    spec.width = read<int>(window, "width", where);
    spec.height = read<int>(window, "height", where);
    spec.min_width = read<int>(window, "min_width", where);
    spec.min_height = read<int>(window, "min_height", where);
    spec.centered = read<bool>(window, "centered", where);
    spec.resizable = read<bool>(window, "resizable", where);
    spec.decorations = read<bool>(window, "decorations", where);
    spec.visible = read<bool>(window, "visible", where);
    spec.focus = read<bool>(window, "focus", where);
    // Equal sizes are accepted: with a minimum width of 800, a width of 800 passes and 799 is
    // refused.
    if (spec.width < spec.min_width || spec.height < spec.min_height) {
        throw ConfigFault{where + " is smaller than its minimum size"};
    }
    return spec;
}

ContentSecurityPolicy read_policy(const json& security) {
    ContentSecurityPolicy policy;
    // Each directive is a pair of a name and a list of sources. Being array entries, they keep the
    // order of the file in the rendered policy.
    for (const json& directive : member(security, "content_security_policy", "security")) {
        // The order of the tests matters: array and size come first, so that indexing [0] and [1]
        // is valid.
        if (!directive.is_array() || directive.size() != 2 || !directive[0].is_string() ||
            !directive[1].is_array()) {
            throw ConfigFault{"security.content_security_policy has a malformed directive"};
        }
        policy.directives.emplace_back(directive[0].get<std::string>(),
                                       directive[1].get<std::vector<std::string>>());
    }
    return policy;
}

ApplicationConfig read_config(const json& root) {
    ApplicationConfig config;
    const json& product = member(root, "product", "config");
    // The braces fill the fields by position, so these reads must stay in the order in which the
    // struct declares them.
    config.product = {read<std::string>(product, "name", "product"),
                      read<std::string>(product, "version", "product"),
                      read<std::string>(product, "identifier", "product"),
                      read<std::string>(product, "package_name", "product"),
                      read<std::string>(product, "description", "product")};

    const json& windows = member(root, "windows", "config");
    // The first window labelled "main" wins and other windows are not read. The object test comes
    // first because value() throws on anything else; it also throws when the label is not a
    // string.
    const auto main = std::find_if(windows.begin(), windows.end(), [](const json& window) {
        return window.is_object() && window.value("label", "") == "main";
    });
    if (main == windows.end()) throw ConfigFault{"config.windows has no window \"main\""};
    config.main_window = read_window(*main);

    const json& build = member(root, "build", "config");
    config.dev_url = read<std::string>(build, "dev_url", "build");
    config.dist_dir = read<std::string>(build, "dist_dir", "build");

    const json& security = member(root, "security", "config");
    config.origin = {read<std::string>(security, "page_scheme", "security"),
                     read<std::string>(security, "page_host", "security")};
    config.csp = read_policy(security);

    const json& bundle = member(root, "bundle", "config");
    config.bundle_icons = read<std::vector<std::string>>(bundle, "icons", "bundle");
    config.bundle_external_bin = read<std::vector<std::string>>(bundle, "external_bin", "bundle");

    // Each capability must have all three keys; one incomplete entry rejects the whole
    // configuration.
    for (const json& capability : member(root, "capabilities", "config")) {
        config.capabilities.push_back(
            {read<std::string>(capability, "identifier", "capabilities"),
             read<std::vector<std::string>>(capability, "windows", "capabilities"),
             read<std::vector<std::string>>(capability, "commands", "capabilities")});
    }
    return config;
}

}  // namespace

// With default-src 'self' and script-src 'self', the extra source 'nonce-abc' gives "default-src
// 'self'; script-src 'self' 'nonce-abc'". The extra sources are added only to an existing
// script-src directive; without one they do not appear.
std::string ContentSecurityPolicy::text(std::string_view extra_script_sources) const {
    std::string policy;
    for (const auto& [name, sources] : directives) {
        if (!policy.empty()) policy.append("; ");
        policy.append(name);
        for (const std::string& source : sources) policy.append(" ").append(source);
        if (name == "script-src" && !extra_script_sources.empty()) {
            policy.append(" ").append(extra_script_sources);
        }
    }
    return policy;
}

// Names are compared exactly, with no wildcards, so an empty list allows nothing.
bool Capability::allows(std::string_view window, std::string_view command) const {
    return std::find(windows.begin(), windows.end(), window) != windows.end() &&
           std::find(commands.begin(), commands.end(), command) != commands.end();
}

// One capability must list both the window and the command. If one lists window main with command
// a and another lists window other with command b, main may not call b. Without capabilities
// everything is refused.
bool ApplicationConfig::command_allowed(std::string_view window, std::string_view command) const {
    return std::any_of(capabilities.begin(), capabilities.end(),
                       [&](const Capability& c) { return c.allows(window, command); });
}

Result<ApplicationConfig> build_application_context(std::string_view json_text) {
    // The false turns off parse exceptions, so malformed text comes back as a discarded value
    // instead.
    const json root = json::parse(json_text, nullptr, false);
    if (root.is_discarded()) return make_error("the application configuration is not valid JSON");
    try {
        return read_config(root);
    } catch (const ConfigFault& fault) {
        // ConfigFault does not derive from std::exception, so it needs a handler of its own.
        return make_error(fault.message);
    } catch (const json::exception& fault) {
        // Reached when a conversion or lookup inside the library fails, such as a number in a list
        // of strings.
        return make_error(fault.what());
    }
}

}  // namespace teskar::desktop
