/*
 * Lets pages build menus as trees of MenuNode objects held in the calling web view's resource
 * table, edit them by resource id, pop them up as context menus and install them as the
 * application's or a window's menu bar. MenuCommands does the work and shares the extension's
 * State, whose list of installed bars redraw walks after each change so an edit shows at once.
 * Each handler resolves its nodes through node, container, text_node or check_node and validates
 * before it mutates. Activations come back through a callback that emits a page event to the web
 * view that built the menu, and ResourcesExtension's close frees any resource id.
 */
#include "extensions/menu_extension.hpp"

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "bridge/command_args.hpp"
#include "extensions/page_menu.hpp"
#include "shell/default_menu.hpp"
#include "shell/resource_table.hpp"
#include "shell/shell.hpp"
#include "shell/window_events.hpp"

namespace larkspan::extensions {

namespace json = boost::json;
using shell::Invocation;
using shell::Shell;
using NodePtr = std::shared_ptr<MenuNode>;

// The page event of an activated item that a page made.
constexpr std::string_view menu_event_name = "kavra://menu-event";

// Icons larger than this on a side are refused.
constexpr std::uint32_t max_icon_side = 1024;

// A menu installed as a menu bar: re-drawn when a page changes it.
struct InstalledMenu {
    // Empty for the application menu.
    std::string window_label;
    std::string owner;  // the web view whose page built it
    // Shared with the page's resource table, so a page closing its handle does not take the bar
    // away.
    NodePtr root;
};

// One per MenuExtension, reached by reference from MenuCommands; set_as_menu adds to it, redraw
// prunes it and the exit run event empties it.
struct MenuExtension::State {
    // In the order installed: a later one wins over an earlier one.
    std::vector<InstalledMenu> installed;
};

namespace {

// Same wording as the bridge's argument errors, so hand-read keys fail like struct-read ones.
std::unexpected<Error> invalid_arg(const Invocation& call, std::string_view key,
                                   std::string_view reason) {
    return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, call.command, reason));
}

std::unexpected<Error> invalid_type(const Invocation& call, std::string_view key,
                                    const json::value& value, std::string_view expected) {
    return invalid_arg(
        call, key,
        fmt::format("invalid type: {}, expected {}", bridge::describe_json_value(value), expected));
}

// Whatever bridge::as_u32 accepts; anything else fails naming the value's type.
Result<std::uint32_t> read_u32(const Invocation& call, std::string_view key,
                               const json::value& value) {
    if (auto number = bridge::as_u32(value)) return *number;
    return invalid_type(call, key, value, "u32");
}

// Whole numbers within a million either way of zero: 640 and -20 pass, 1000001 and 3.5 fail. The
// bound keeps the cast to int in range.
Result<int> read_coordinate(const Invocation& call, std::string_view key,
                            const json::value& value) {
    constexpr std::int64_t limit = 1'000'000;
    if (value.is_int64() && value.get_int64() >= -limit && value.get_int64() <= limit) {
        return static_cast<int>(value.get_int64());
    }
    if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(limit)) {
        return static_cast<int>(value.get_uint64());
    }
    return invalid_type(call, key, value, "a whole number from -1000000 to 1000000");
}

// Both sides must be from 1 to 1024: 16x16 and 1024x1024 pass, 0x16 and 1025x8 fail.
Result<void> check_icon_size(const Invocation& call, std::string_view key, std::uint32_t width,
                             std::uint32_t height) {
    if (width == 0 || height == 0 || width > max_icon_side || height > max_icon_side) {
        return invalid_arg(call, key,
                           fmt::format("image size {}x{} is out of range: each side must be 1 "
                                       "to {}",
                                       width, height, max_icon_side));
    }
    return {};
}

// An image the page made, by its resource id.
Result<icons::IconImage> read_icon_resource(Shell& shell, const Invocation& call,
                                            std::string_view key, const json::value& value) {
    // The id is looked up in the calling web view's table only.
    auto rid = read_u32(call, key, value);
    if (!rid) return std::unexpected(rid.error());
    auto& resources = shell.resources(call.webview_label);
    const auto image = resources.get_as<icons::IconImage>(*rid);
    if (!image) {
        // A second lookup without a type tells an id of another kind from an unknown one.
        if (resources.get(*rid)) return fail(fmt::format("resource id {} is not an image", *rid));
        return fail(fmt::format("resource id {} is invalid", *rid));
    }
    // Images from the image extension may be far larger than an icon, so the side limit is checked
    // here again.
    if (auto size = check_icon_size(call, key, image->width, image->height); !size) {
        return std::unexpected(size.error());
    }
    // A copy: the page may close or reuse its image while the menu lives on.
    icons::IconImage icon;
    icon.width = image->width;
    icon.height = image->height;
    icon.owned.assign(image->rgba().begin(), image->rgba().end());
    return icon;
}

// An image's resource id, or `{"rgba": [bytes], "width": w, "height": h}`.
Result<icons::IconImage> read_icon(Shell& shell, const Invocation& call, std::string_view key,
                                   const json::value& value) {
    // Any JSON number goes the resource-id route, where it must pass read_u32.
    if (value.is_number()) return read_icon_resource(shell, call, key, value);
    const auto* object = value.if_object();
    if (object == nullptr) {
        return invalid_type(call, key, value, "an image resource id or {rgba, width, height}");
    }
    const auto* width = object->if_contains("width");
    const auto* height = object->if_contains("height");
    const auto* rgba = object->if_contains("rgba");
    // All three keys are required; extra keys are ignored.
    if (width == nullptr || height == nullptr || rgba == nullptr) {
        return invalid_arg(call, key, "an image needs `rgba`, `width` and `height`");
    }
    auto w = read_u32(call, key, *width);
    if (!w) return std::unexpected(w.error());
    auto h = read_u32(call, key, *height);
    if (!h) return std::unexpected(h.error());
    if (auto size = check_icon_size(call, key, *w, *h); !size) return std::unexpected(size.error());
    const auto* bytes = rgba->if_array();
    if (bytes == nullptr) return invalid_type(call, key, *rgba, "a sequence of bytes");
    // Four bytes per pixel, computed in size_t: a 16x16 icon needs 1024 values, a 1024x1024 one
    // 4194304.
    const std::size_t expected = std::size_t{*w} * *h * 4;
    if (bytes->size() != expected) {
        return invalid_arg(call, key,
                           fmt::format("image of {}x{} needs {} rgba bytes, got {}", *w, *h,
                                       expected, bytes->size()));
    }
    icons::IconImage icon;
    icon.width = *w;
    icon.height = *h;
    icon.owned.reserve(expected);
    // Every element must be a whole number from 0 to 255; the first bad one fails the whole icon.
    for (const auto& byte : *bytes) {
        auto v = read_u32(call, key, byte);
        if (!v || *v > 255) return invalid_type(call, key, byte, "a byte from 0 to 255");
        icon.owned.push_back(static_cast<std::uint8_t>(*v));
    }
    return icon;
}

// Serialises any JSON value as the answer, e.g. [12, "file"] or true.
Result<bridge::Answer> json_answer(const json::value& value) {
    return bridge::Answer::ok_json(json::serialize(value));
}

// Argument structs. Icons and positions are read as JSON values and checked by
// the handler with the same error texts.
struct RidArgs {
    std::uint32_t rid = 0;
    static auto keys() { return std::tuple{bridge::arg("rid", &RidArgs::rid)}; }
};

// kind is a plain string and the rest optional; create refuses the optional keys that do not fit
// the kind.
struct NewArgs {
    std::string kind;
    std::optional<std::string> id;
    std::optional<std::string> text;
    std::optional<bool> enabled;
    std::optional<bool> checked;
    std::optional<std::string> accelerator;
    // Kept as raw JSON because it may be a resource id or an inline {rgba, width, height} object,
    // read later by read_icon.
    std::optional<json::value> icon;
    std::optional<std::string> item;
    std::optional<std::vector<std::uint32_t>> items;
    static auto keys() {
        return std::tuple{bridge::arg("kind", &NewArgs::kind),
                          bridge::arg("id", &NewArgs::id),
                          bridge::arg("text", &NewArgs::text),
                          bridge::arg("enabled", &NewArgs::enabled),
                          bridge::arg("checked", &NewArgs::checked),
                          bridge::arg("accelerator", &NewArgs::accelerator),
                          bridge::arg("icon", &NewArgs::icon),
                          bridge::arg("item", &NewArgs::item),
                          bridge::arg("items", &NewArgs::items)};
    }
};

// Shared by append and prepend, which differ only in where the items go.
struct ItemsArgs {
    std::uint32_t rid = 0;
    std::vector<std::uint32_t> items;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &ItemsArgs::rid),
                          bridge::arg("items", &ItemsArgs::items)};
    }
};

struct InsertArgs {
    std::uint32_t rid = 0;
    std::vector<std::uint32_t> items;
    std::uint32_t position = 0;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &InsertArgs::rid),
                          bridge::arg("items", &InsertArgs::items),
                          bridge::arg("position", &InsertArgs::position)};
    }
};

struct RemoveArgs {
    std::uint32_t rid = 0;
    std::uint32_t item = 0;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &RemoveArgs::rid),
                          bridge::arg("item", &RemoveArgs::item)};
    }
};

struct PositionArgs {
    std::uint32_t rid = 0;
    std::uint32_t position = 0;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &PositionArgs::rid),
                          bridge::arg("position", &PositionArgs::position)};
    }
};

// id is the node's text id, not a resource id.
struct GetArgs {
    std::uint32_t rid = 0;
    std::string id;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &GetArgs::rid), bridge::arg("id", &GetArgs::id)};
    }
};

struct TextArgs {
    std::uint32_t rid = 0;
    std::string text;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &TextArgs::rid), bridge::arg("text", &TextArgs::text)};
    }
};

// EnabledArgs and CheckedArgs differ only in the key the flag is read from.
struct FlagArgs {
    std::uint32_t rid = 0;
    bool value = false;
    // "enabled" or "checked", filled in by the command.
    static auto keys_for(std::string_view key) {
        return std::tuple{bridge::arg("rid", &FlagArgs::rid), bridge::arg(key, &FlagArgs::value)};
    }
};
struct EnabledArgs : FlagArgs {
    static auto keys() { return keys_for("enabled"); }
};
struct CheckedArgs : FlagArgs {
    static auto keys() { return keys_for("checked"); }
};

// Optional so set_accelerator can clear the shortcut.
struct AcceleratorArgs {
    std::uint32_t rid = 0;
    std::optional<std::string> accelerator;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &AcceleratorArgs::rid),
                          bridge::arg("accelerator", &AcceleratorArgs::accelerator)};
    }
};

struct IconArgs {
    std::uint32_t rid = 0;
    std::optional<json::value> icon;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &IconArgs::rid), bridge::arg("icon", &IconArgs::icon)};
    }
};

// Without a label the calling window is used; without a position, popup_menu gets no point.
struct PopupArgs {
    std::uint32_t rid = 0;
    std::optional<std::string> label;
    std::optional<json::value> position;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &PopupArgs::rid),
                          bridge::arg("label", &PopupArgs::label),
                          bridge::arg("position", &PopupArgs::position)};
    }
};

// Without a label the menu goes to the calling window.
struct WindowMenuArgs {
    std::uint32_t rid = 0;
    std::optional<std::string> label;
    static auto keys() {
        return std::tuple{bridge::arg("rid", &WindowMenuArgs::rid),
                          bridge::arg("label", &WindowMenuArgs::label)};
    }
};

}  // namespace

// The handlers, with the extension's state.
class MenuCommands {
  public:
    // Holds a reference into the State that MenuExtension owns, so every handler sees the same
    // installed bars.
    explicit MenuCommands(MenuExtension::State& state) : state_(state) {}

    // The node behind a handle of the calling page.
    Result<NodePtr> node(Shell& shell, const Invocation& call, std::uint32_t rid) {
        auto& resources = shell.resources(call.webview_label);
        // get_as yields null for a resource of another type, so a plain get then tells an unknown
        // id from a non-menu one.
        if (NodePtr found = resources.get_as<MenuNode>(rid)) return found;
        if (!resources.get(rid)) return fail(fmt::format("resource id {} is invalid", rid));
        return fail(fmt::format("resource id {} is not a menu or menu item", rid));
    }

    Result<NodePtr> container(Shell& shell, const Invocation& call, std::uint32_t rid) {
        auto found = node(shell, call, rid);
        if (!found) return found;
        // Only nodes that can hold children pass; an item fails with its kind name.
        if (!(*found)->has_children()) {
            return fail(fmt::format("resource id {} is a {}, not a menu or submenu", rid,
                                    kind_name((*found)->kind)));
        }
        return found;
    }

    // A handle of the calling page for `child`: its own when it still has it.
    std::uint32_t handle(Shell& shell, const Invocation& call, const NodePtr& child) {
        auto& table = shell.resources(call.webview_label);
        // A node keeps one rid; if this page's table still maps it to the node it is reused, so
        // asking twice gives the same handle. Otherwise, say the node came from another page, a
        // new entry is added and the node's rid now names this one.
        if (child->rid != 0 && table.get(child->rid) == child) return child->rid;
        child->rid = table.add(child);
        return child->rid;
    }

    // Answered as {"rid": r, "id": text, "kind": name}; describing a node also gives the page a
    // handle to it.
    json::value describe(Shell& shell, const Invocation& call, const NodePtr& child) {
        return json::object{{"rid", handle(shell, call, child)},
                            {"id", child->id},
                            {"kind", kind_name(child->kind)}};
    }

    // Adds `rids` at `position` of `parent`, all or none.
    Result<void> insert(Shell& shell, const Invocation& call, const NodePtr& parent,
                        const std::vector<std::uint32_t>& rids, std::size_t position) {
        // position may equal the item count, which appends: with 3 items, 3 is allowed and 4
        // fails.
        if (position > parent->children.size()) {
            return fail(fmt::format("position {} is out of range: the menu has {} items", position,
                                    parent->children.size()));
        }
        std::vector<NodePtr> adding;
        // Every rid is resolved and checked before the tree changes, so one bad rid leaves the
        // menu as it was.
        for (const std::uint32_t rid : rids) {
            auto child = node(shell, call, rid);
            if (!child) return std::unexpected(child.error());
            if (auto allowed = check_insert(*parent, **child); !allowed) return allowed;
            // An installed menu bar stays drawable.
            if ((*child)->kind != MenuNodeKind::submenu && is_installed_bar(parent)) {
                return fail(fmt::format("a menu bar holds only submenus: `{}` is a {}",
                                        (*child)->id, kind_name((*child)->kind)));
            }
            adding.push_back(std::move(*child));
        }
        // The new children keep the order of rids and go in before the item now at position.
        parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position),
                                adding.begin(), adding.end());
        // Done after the change so installed bars show it.
        redraw(shell, parent.get());
        return {};
    }

    // Compares installed roots only; a submenu inside an installed bar does not count, so it may
    // still take plain items.
    bool is_installed_bar(const NodePtr& menu) const {
        return std::ranges::any_of(state_.installed,
                                   [&](const InstalledMenu& m) { return m.root == menu; });
    }

    // Draws again every installed menu that holds `changed`.
    void redraw(Shell& shell, const MenuNode* changed) {
        // A bar counts as affected when menu_contains says it holds the node or gives no answer.
        bool affected = false;
        for (const auto& installed : state_.installed) {
            auto holds = menu_contains(*installed.root, changed);
            affected = affected || !holds || *holds;
        }
        if (!affected) return;
        // A window menu whose window has gone is dropped.
        std::erase_if(state_.installed, [&](const InstalledMenu& installed) {
            if (!installed.window_label.empty() &&
                shell.window(installed.window_label) == nullptr) {
                return true;
            }
            (void)install(shell, installed);
            return false;
        });
    }

    // Used both for a first install and for every redraw; app or window is chosen by whether
    // window_label is empty.
    Result<void> install(Shell& shell, const InstalledMenu& installed) {
        // The bar is rebuilt from the current tree each time, so edits made since the last install
        // show.
        auto bar = to_menu_bar(*installed.root);
        if (!bar) return std::unexpected(bar.error());
        // The handler for custom items names the web view that built the menu, so its pages hear
        // activations.
        auto on_custom = activation(shell, installed.owner, installed.root);
        if (installed.window_label.empty()) return shell.set_app_menu(std::move(*bar), on_custom);
        return shell.set_window_menu(installed.window_label, std::move(*bar), on_custom);
    }

    // What an activated item of `root` does: a check item keeps its new
    // state, and the owner's pages hear of it.
    shell::Shell::CustomItemHandler activation(Shell& shell, std::string owner,
                                               const NodePtr& root) {
        // A weak reference, so the native handler does not keep the tree alive; once the tree is
        // gone, activations are ignored.
        std::weak_ptr<MenuNode> weak_root = root;
        return [&shell, owner = std::move(owner), weak_root](const platform::MenuItem& item) {
            NodePtr held = weak_root.lock();
            if (!held) return;
            // The item is matched by the native id the platform reports; an item not found under
            // this root is ignored.
            MenuNode* activated = find_native(*held, item.id);
            if (!activated) return;
            json::object payload{{"id", activated->id}};
            if (activated->kind == MenuNodeKind::check) {
                // The platform toggles the mark; copying it back keeps is_checked and later
                // redraws in step.
                activated->checked = item.checked;
                payload["checked"] = item.checked;
            }
            // Only the owner label hears, with payload {"id": id} or, for a check item, {"id": id,
            // "checked": bool}.
            shell.emit_to_window(
                owner, shell::PageEvent{std::string(menu_event_name), json::serialize(payload)});
        };
    }

    // For reading or changing text and enabled state; a kind for which has_text is false fails
    // with its kind name.
    Result<NodePtr> text_node(Shell& shell, const Invocation& call, std::uint32_t rid) {
        auto found = node(shell, call, rid);
        if (!found) return found;
        if (!(*found)->has_text()) {
            return fail(fmt::format("a {} has no text", kind_name((*found)->kind)));
        }
        return found;
    }

    // Only Check items pass, for is_checked and set_checked.
    Result<NodePtr> check_node(Shell& shell, const Invocation& call, std::uint32_t rid) {
        auto found = node(shell, call, rid);
        if (!found) return found;
        if ((*found)->kind != MenuNodeKind::check) {
            return fail(fmt::format("a {} has no check mark", kind_name((*found)->kind)));
        }
        return found;
    }

    // Checks run in a fixed order and any failure returns before a handle exists, so a refused
    // node never enters the table. The kind decides which optional keys are allowed.
    Result<bridge::Answer> create(Shell& shell, const Invocation& call, NewArgs args) {
        const auto kind = kind_from_name(args.kind);
        if (!kind) {
            return invalid_arg(call, "kind",
                               fmt::format("unknown kind \"{}\": expected Menu, Submenu, "
                                           "MenuItem, Check, Icon or Predefined",
                                           args.kind));
        }
        auto made = std::make_shared<MenuNode>();
        made->kind = *kind;
        // Without an id the node's native id is used, so the node has an id for get and for menu
        // events.
        made->id = args.id ? *args.id : made->native_id;
        if (args.text) made->text = *args.text;
        if (args.enabled) made->enabled = *args.enabled;
        if (args.checked) {
            // checked is kept only for Check items; others fail before any table change.
            if (*kind != MenuNodeKind::check) return fail("only a Check item has a check mark");
            made->checked = *args.checked;
        }
        if (args.accelerator) {
            // Only plain, check and icon items take an accelerator; the text is parsed by
            // parse_accelerator and its error message passed on.
            if (*kind != MenuNodeKind::item && *kind != MenuNodeKind::check &&
                *kind != MenuNodeKind::icon) {
                return fail(fmt::format("a {} has no accelerator", args.kind));
            }
            auto shortcut = platform::parse_accelerator(*args.accelerator);
            if (!shortcut) return invalid_arg(call, "accelerator", shortcut.error().message);
            made->accelerator = *shortcut;
        }
        if (args.icon) {
            if (*kind != MenuNodeKind::icon) return fail("only an Icon item has an icon");
            auto icon = read_icon(shell, call, "icon", *args.icon);
            if (!icon) return std::unexpected(icon.error());
            made->icon = std::move(*icon);
        }
        // A Predefined item needs item, naming a standard kind; its label comes from the standard
        // item unless text is given.
        if (*kind == MenuNodeKind::predefined) {
            if (!args.item) return invalid_arg(call, "item", "a Predefined item names its item");
            const auto standard = standard_kind_from_name(*args.item);
            if (!standard) {
                return invalid_arg(call, "item",
                                   fmt::format("unknown predefined item \"{}\"", *args.item));
            }
            const auto& package = shell.context().package;
            made->standard = platform::make_standard_item(
                *standard, package.name,
                args.text ? std::optional<std::string_view>(*args.text) : std::nullopt);
            // The About item also gets the package and bundle details the default menu uses.
            if (*standard == platform::StandardItemKind::about) {
                made->standard->about =
                    shell::default_about_metadata(package, shell.context().config.bundle);
            }
            if (!args.text) made->text = made->standard->label;
        } else if (args.item) {
            // item is refused on every other kind.
            return fail("only a Predefined item names a predefined item");
        }
        if (args.items) {
            // Children are added without the installed-bar check, since a node being made cannot
            // be installed yet.
            if (!made->has_children()) return fail(fmt::format("a {} holds no items", args.kind));
            for (const std::uint32_t rid : *args.items) {
                auto child = node(shell, call, rid);
                if (!child) return std::unexpected(child.error());
                if (auto allowed = check_insert(*made, **child); !allowed) {
                    return std::unexpected(allowed.error());
                }
                made->children.push_back(std::move(*child));
            }
        }
        // The handle is taken last; the answer is [rid, id], e.g. [12, "file"].
        const std::uint32_t rid = handle(shell, call, made);
        return json_answer(json::array{rid, made->id});
    }

    Result<bridge::Answer> create_default(Shell& shell, const Invocation& call) {
        const auto& context = shell.context();
        // The default menu is built from package and bundle details and turned into nodes; only
        // the root gets a handle here, the children through items or get.
        NodePtr made = node_from_menu(shell::build_default_menu(
            context.package, context.config.bundle, context.package.name));
        const std::uint32_t rid = handle(shell, call, made);
        return json_answer(json::array{rid, made->id});
    }

    Result<bridge::Answer> add(Shell& shell, const Invocation& call, ItemsArgs args, bool at_end) {
        auto parent = container(shell, call, args.rid);
        if (!parent) return std::unexpected(parent.error());
        // Appending inserts at the current item count, prepending at 0.
        auto added =
            insert(shell, call, *parent, args.items, at_end ? (*parent)->children.size() : 0);
        if (!added) return std::unexpected(added.error());
        return bridge::Answer::ok_null();
    }

    // Unlike add, position comes from the page and insert checks its range.
    Result<bridge::Answer> insert_at(Shell& shell, const Invocation& call, InsertArgs args) {
        auto parent = container(shell, call, args.rid);
        if (!parent) return std::unexpected(parent.error());
        auto added = insert(shell, call, *parent, args.items, args.position);
        if (!added) return std::unexpected(added.error());
        return bridge::Answer::ok_null();
    }

    Result<bridge::Answer> remove(Shell& shell, const Invocation& call, RemoveArgs args) {
        auto parent = container(shell, call, args.rid);
        if (!parent) return std::unexpected(parent.error());
        auto child = node(shell, call, args.item);
        if (!child) return std::unexpected(child.error());
        auto& children = (*parent)->children;
        // Nodes are matched by identity, not by id, and only the first occurrence is removed.
        auto found = std::find(children.begin(), children.end(), *child);
        if (found == children.end()) {
            return fail(fmt::format("resource id {} is not an item of the menu", args.item));
        }
        children.erase(found);
        // The parent is what changed, so installed bars holding it are redrawn.
        redraw(shell, parent->get());
        return bridge::Answer::ok_null();
    }

    Result<bridge::Answer> remove_at(Shell& shell, const Invocation& call, PositionArgs args) {
        auto parent = container(shell, call, args.rid);
        if (!parent) return std::unexpected(parent.error());
        auto& children = (*parent)->children;
        // Here position must name an item: with 3 items, 0 to 2 are allowed.
        if (args.position >= children.size()) {
            return fail(fmt::format("position {} is out of range: the menu has {} items",
                                    args.position, children.size()));
        }
        // Held before erasing, so the node survives to be described and handed back to the page.
        NodePtr removed = children[args.position];
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(args.position));
        redraw(shell, parent->get());
        return json_answer(describe(shell, call, removed));
    }

    Result<bridge::Answer> items(Shell& shell, const Invocation& call, RidArgs args) {
        auto parent = container(shell, call, args.rid);
        if (!parent) return std::unexpected(parent.error());
        json::array listed;
        // Each child is given a handle in the caller's table as it is listed.
        for (const auto& child : (*parent)->children) {
            listed.push_back(describe(shell, call, child));
        }
        return json_answer(listed);
    }

    Result<bridge::Answer> get(Shell& shell, const Invocation& call, GetArgs args) {
        auto parent = container(shell, call, args.rid);
        if (!parent) return std::unexpected(parent.error());
        // find_by_id searches under the container; no match answers null rather than an error.
        NodePtr found = find_by_id(**parent, args.id);
        if (!found) return bridge::Answer::ok_null();
        return json_answer(describe(shell, call, found));
    }

    // Applies `change` to the node and draws the menus that show it again.
    template <class Change>
    Result<bridge::Answer> change(Shell& shell, Result<NodePtr> target, Change&& apply) {
        // Lookup errors come first, then the change's own; only a change that succeeds triggers a
        // redraw.
        if (!target) return std::unexpected(target.error());
        if (auto applied = apply(**target); !applied) return std::unexpected(applied.error());
        redraw(shell, target->get());
        return bridge::Answer::ok_null();
    }

    // The node must hold children; the position, if any, is passed on as a platform::ContentPoint.
    Result<bridge::Answer> popup(Shell& shell, const Invocation& call, PopupArgs args) {
        auto menu = container(shell, call, args.rid);
        if (!menu) return std::unexpected(menu.error());
        std::optional<platform::ContentPoint> at;
        if (args.position) {
            const auto* object = args.position->if_object();
            const json::value* x = object ? object->if_contains("x") : nullptr;
            const json::value* y = object ? object->if_contains("y") : nullptr;
            // position must be an object with both x and y; each is checked by read_coordinate.
            if (x == nullptr || y == nullptr) {
                return invalid_type(call, "position", *args.position, "a position {x, y}");
            }
            auto px = read_coordinate(call, "position", *x);
            if (!px) return std::unexpected(px.error());
            auto py = read_coordinate(call, "position", *y);
            if (!py) return std::unexpected(py.error());
            at = platform::ContentPoint{*px, *py};
        }
        // Converted from the current tree each time the menu pops up.
        auto drawn = to_context_menu(**menu);
        if (!drawn) return std::unexpected(drawn.error());
        const std::string label = args.label ? *args.label : call.window_label;
        // Activations go to the calling web view, whichever window shows the menu.
        auto shown = shell.popup_menu(label, std::move(*drawn), at,
                                      activation(shell, call.webview_label, *menu));
        if (!shown) return std::unexpected(shown.error());
        return bridge::Answer::ok_null();
    }

    // Shared by set_as_app_menu (no label) and set_as_window_menu (a label, by default the
    // caller's window).
    Result<bridge::Answer> set_as_menu(Shell& shell, const Invocation& call, std::uint32_t rid,
                                       std::optional<std::string> window_label) {
        // Any node is accepted here; whether it can become a bar is left to install.
        auto menu = node(shell, call, rid);
        if (!menu) return std::unexpected(menu.error());
        // The owner is the calling web view, whose page hears the bar's activations.
        InstalledMenu installing{window_label.value_or(""), call.webview_label, *menu};
        // Installed before the list changes, so a failed install leaves the recorded bars as they
        // were.
        if (auto done = install(shell, installing); !done) return std::unexpected(done.error());
        auto& installed = state_.installed;
        if (installing.window_label.empty()) {
            // The application menu replaced every window's bar.
            installed.clear();
        } else {
            // A window has one bar: a later install for the same label replaces the earlier entry.
            std::erase_if(installed, [&](const InstalledMenu& m) {
                return m.window_label == installing.window_label;
            });
        }
        installed.push_back(std::move(installing));
        return bridge::Answer::ok_null();
    }

  private:
    MenuExtension::State& state_;
};

// One MenuCommands is shared by every handler through a shared_ptr, and all of them reach the same
// State owned here.
MenuExtension::MenuExtension() : state_(std::make_unique<State>()) {
    auto commands = std::make_shared<MenuCommands>(*state_);
    // Each command forwards to MenuCommands; arguments are read into the structs above before the
    // handler runs.
    commands_.add("create_default", [commands](Shell& shell, const Invocation& call) {
        return commands->create_default(shell, call);
    });
    commands_.add("new", [commands](Shell& shell, const Invocation& call, NewArgs args) {
        return commands->create(shell, call, std::move(args));
    });
    commands_.add("append", [commands](Shell& shell, const Invocation& call, ItemsArgs args) {
        return commands->add(shell, call, std::move(args), true);
    });
    commands_.add("prepend", [commands](Shell& shell, const Invocation& call, ItemsArgs args) {
        return commands->add(shell, call, std::move(args), false);
    });
    commands_.add("insert", [commands](Shell& shell, const Invocation& call, InsertArgs args) {
        return commands->insert_at(shell, call, std::move(args));
    });
    commands_.add("remove", [commands](Shell& shell, const Invocation& call, RemoveArgs args) {
        return commands->remove(shell, call, args);
    });
    commands_.add("remove_at", [commands](Shell& shell, const Invocation& call, PositionArgs args) {
        return commands->remove_at(shell, call, args);
    });
    commands_.add("items", [commands](Shell& shell, const Invocation& call, RidArgs args) {
        return commands->items(shell, call, args);
    });
    commands_.add("get", [commands](Shell& shell, const Invocation& call, GetArgs args) {
        return commands->get(shell, call, std::move(args));
    });
    commands_.add(
        "text",
        [commands](Shell& shell, const Invocation& call, RidArgs args) -> Result<bridge::Answer> {
            auto target = commands->text_node(shell, call, args.rid);
            if (!target) return std::unexpected(target.error());
            return json_answer(json::string((*target)->text));
        });
    commands_.add("set_text", [commands](Shell& shell, const Invocation& call, TextArgs args) {
        return commands->change(shell, commands->text_node(shell, call, args.rid),
                                [&](MenuNode& target) -> Result<void> {
                                    target.text = args.text;
                                    return {};
                                });
    });
    commands_.add(
        "is_enabled",
        [commands](Shell& shell, const Invocation& call, RidArgs args) -> Result<bridge::Answer> {
            auto target = commands->text_node(shell, call, args.rid);
            if (!target) return std::unexpected(target.error());
            // Answered as a JSON true or false.
            return json_answer((*target)->enabled);
        });
    // Applies to the same kinds as text, those with text.
    commands_.add("set_enabled",
                  [commands](Shell& shell, const Invocation& call, EnabledArgs args) {
                      return commands->change(shell, commands->text_node(shell, call, args.rid),
                                              [&](MenuNode& target) -> Result<void> {
                                                  target.enabled = args.value;
                                                  return {};
                                              });
                  });
    commands_.add(
        "is_checked",
        [commands](Shell& shell, const Invocation& call, RidArgs args) -> Result<bridge::Answer> {
            auto target = commands->check_node(shell, call, args.rid);
            if (!target) return std::unexpected(target.error());
            return json_answer((*target)->checked);
        });
    commands_.add("set_checked",
                  [commands](Shell& shell, const Invocation& call, CheckedArgs args) {
                      return commands->change(shell, commands->check_node(shell, call, args.rid),
                                              [&](MenuNode& target) -> Result<void> {
                                                  target.checked = args.value;
                                                  return {};
                                              });
                  });
    commands_.add("set_accelerator", [commands](Shell& shell, const Invocation& call,
                                                AcceleratorArgs args) {
        return commands->change(
            shell, commands->node(shell, call, args.rid), [&](MenuNode& target) -> Result<void> {
                // Looked up as any node; the kind check runs inside the change, so a refusal skips
                // the redraw.
                if (target.kind != MenuNodeKind::item && target.kind != MenuNodeKind::check &&
                    target.kind != MenuNodeKind::icon) {
                    return fail(fmt::format("a {} has no accelerator", kind_name(target.kind)));
                }
                // Without an accelerator the shortcut is cleared.
                if (!args.accelerator) {
                    target.accelerator.reset();
                    return {};
                }
                auto shortcut = platform::parse_accelerator(*args.accelerator);
                if (!shortcut) {
                    return invalid_arg(call, "accelerator", shortcut.error().message);
                }
                target.accelerator = *shortcut;
                return {};
            });
    });
    commands_.add("set_icon", [commands](Shell& shell, const Invocation& call, IconArgs args) {
        return commands->change(
            shell, commands->node(shell, call, args.rid), [&](MenuNode& target) -> Result<void> {
                if (target.kind != MenuNodeKind::icon) {
                    return fail(fmt::format("a {} has no icon", kind_name(target.kind)));
                }
                // Without an icon the item's image is cleared.
                if (!args.icon) {
                    target.icon.reset();
                    return {};
                }
                auto icon = read_icon(shell, call, "icon", *args.icon);
                if (!icon) return std::unexpected(icon.error());
                target.icon = std::move(*icon);
                return {};
            });
    });
    commands_.add("popup", [commands](Shell& shell, const Invocation& call, PopupArgs args) {
        return commands->popup(shell, call, std::move(args));
    });
    commands_.add("set_as_app_menu",
                  [commands](Shell& shell, const Invocation& call, RidArgs args) {
                      return commands->set_as_menu(shell, call, args.rid, std::nullopt);
                  });
    commands_.add("set_as_window_menu", [commands](Shell& shell, const Invocation& call,
                                                   WindowMenuArgs args) {
        // An absent label means the calling window, so this passes a window label rather than
        // none.
        return commands->set_as_menu(shell, call, args.rid, args.label.value_or(call.window_label));
    });
    // The window list and the help search of the macOS menu bar: nothing on
    // Linux, after the handle is checked.
    for (const char* mac_only : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
        commands_.add(mac_only,
                      [commands](Shell& shell, const Invocation& call,
                                 RidArgs args) -> Result<bridge::Answer> {
                          // The handle must still be a menu or submenu of the calling page, so a
                          // bad id fails even though nothing else happens.
                          auto menu = commands->container(shell, call, args.rid);
                          if (!menu) return std::unexpected(menu.error());
                          return bridge::Answer::ok_null();
                      });
    }
}

// Defined here, where State is complete, as the unique_ptr holding it requires.
MenuExtension::~MenuExtension() = default;

// The exit run event clears installed bars; other run events leave them.
void MenuExtension::on_run_event(Shell&, shell::RunEventKind kind) {
    // The shell clears the pages' resource tables at exit; installed menus go too.
    if (kind == shell::RunEventKind::exit) state_->installed.clear();
}

// close frees any kind of resource of the calling web view, menus and images alike; an id not in
// its table fails.
ResourcesExtension::ResourcesExtension() {
    commands_.add("close",
                  [](Shell& shell, const Invocation& call, RidArgs args) -> Result<bridge::Answer> {
                      if (!shell.resources(call.webview_label).close(args.rid)) {
                          return fail(fmt::format("resource id {} is invalid", args.rid));
                      }
                      return bridge::Answer::ok_null();
                  });
}

}  // namespace larkspan::extensions
