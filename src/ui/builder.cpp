/*
 * Turns layout XML into a tree of controls. CControlFactory is a process-wide map from lower-cased
 * class names to creation functions, filled with the built-in controls on first use and extended
 * by RegisterControlClasses. CDialogBuilder::Create runs a Builder, which reads the text or file,
 * gives a <Window> root's attributes and its font, default, style and theme definitions to the
 * paint manager, then builds controls depth first. For each control it creates by tag (factory,
 * then callback), attaches the manager, applies class defaults, the element's own attributes, then
 * its children and includes. Thread-local counters cap layout nesting and total controls across
 * nested builds on one thread; the first failure stops the build with a file and line.
 */
#include "ui/builder.h"

#include <pugixml.hpp>

#include "ui/container.h"
#include "ui/controls.h"
#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/xml_util.h"

namespace ui {

// A function-local static, so the table is built once, on the first call, and lives until exit.
CControlFactory* CControlFactory::GetInstance() {
    static CControlFactory instance;
    return &instance;
}

// Keys are lower-cased on insertion, so "VerticalLayout" and "verticallayout" name the same entry.
CControlFactory::CControlFactory() {
    RegistControl("Control", &CreateControlOf<CControlUI>);
    RegistControl("Container", &CreateControlOf<CContainerUI>);
    RegistControl("VerticalLayout", &CreateControlOf<CVerticalLayoutUI>);
    RegistControl("HorizontalLayout", &CreateControlOf<CHorizontalLayoutUI>);
    RegistControl("TabLayout", &CreateControlOf<CTabLayoutUI>);
    RegistControl("Label", &CreateControlOf<CLabelUI>);
    RegistControl("Text", &CreateControlOf<CTextUI>);
    RegistControl("Button", &CreateControlOf<CButtonUI>);
    RegistControl("Option", &CreateControlOf<COptionUI>);
    RegistControl("CheckBox", &CreateControlOf<CCheckBoxUI>);
    RegistControl("Combo", &CreateControlOf<CComboUI>);
    RegistControl("Slider", &CreateControlOf<CSliderUI>);
    RegistControl("Edit", &CreateControlOf<CEditUI>);
    RegistControl("Progress", &CreateControlOf<CProgressUI>);
    RegistControl("ColorPalette", &CreateControlOf<CColorPaletteUI>);
    RegistControl("List", &CreateControlOf<CListUI>);
    RegistControl("ListContainerElement", &CreateControlOf<CListContainerElementUI>);
    RegistControl("ListLabelElement", &CreateControlOf<CListLabelElementUI>);
}

void CControlFactory::RegistControl(std::string_view className, CreateFn create) {
    // A null creator is never stored, so CreateControl never calls through null.
    if (create == nullptr)
        return;
    m_creators[ToLower(className)] = create;
}

void RegisterControlClasses(std::span<const ControlClass> classes) {
    CControlFactory* factory = CControlFactory::GetInstance();
    for (const ControlClass& c : classes) {
        // Both keys map to the same creator; registering the same table again only overwrites each
        // key with the same function.
        if (!c.name.empty())
            factory->RegistControl(c.name, c.create);
        if (!c.tag.empty())
            factory->RegistControl(c.tag, c.create);
    }
}

std::unique_ptr<CControlUI> CreateByTag(std::span<const ControlClass> classes,
                                        std::string_view tag) {
    // Searches only the given table, not the factory; the first entry whose tag matches and has a
    // creator wins.
    for (const ControlClass& c : classes) {
        if (!c.tag.empty() && EqualsNoCase(c.tag, tag) && c.create != nullptr)
            return c.create();
    }
    return nullptr;
}

bool CControlFactory::IsRegistered(std::string_view name) const {
    return m_creators.contains(ToLower(name));
}

std::unique_ptr<CControlUI> CControlFactory::CreateControl(std::string_view name) const {
    auto it = m_creators.find(ToLower(name));
    if (it == m_creators.end()) {
        // "Button" also answers to "CButtonUI" and the other way round.
        std::string alt = ToLower(name);
        // "cbuttonui" is longer than three characters, starts with 'c' and ends in "ui", so it is
        // cut to "button"; any other name is wrapped, so "button" becomes "cbuttonui".
        if (alt.size() > 3 && alt.front() == 'c' && alt.ends_with("ui")) {
            alt = alt.substr(1, alt.size() - 3);
        } else {
            alt = "c" + alt + "ui";
        }
        it = m_creators.find(alt);
        if (it == m_creators.end())
            return nullptr;
    }
    // Each call makes a fresh control, and the caller owns it.
    return it->second();
}

namespace {

// Limits on what one layout may ask for, whatever it is made of: layouts
// within layouts (by <Include> or through the callback's own layouts),
// controls within controls, and controls built in all.
constexpr int kMaxNestedLayouts = 16;
// Depth is counted from the root of one Build; a nested Build for an include starts again at level
// 0.
constexpr int kMaxControlDepth = 64;
// Counted in t_nesting.controls, which is reset only when the outermost layout starts, so included
// layouts add to the same total.
constexpr size_t kMaxControlsPerBuild = 50000;

// Builds on one thread nest (includes, and the callback building the layout of
// a control it creates); the limits count over all of them.
struct BuildNesting {
    int layouts = 0;
    size_t controls = 0;
};
// thread_local, so builds on different threads keep separate counts.
thread_local BuildNesting t_nesting;

// Counts one Build for the nesting limit. The constructor raises the layout count and, for the
// outermost build, clears the control count; the destructor lowers it on every return path,
// including errors.
class LayoutLevel {
public:
    LayoutLevel() {
        if (t_nesting.layouts++ == 0)
            t_nesting.controls = 0;
    }
    ~LayoutLevel() { --t_nesting.layouts; }
    LayoutLevel(const LayoutLevel&) = delete;
    LayoutLevel& operator=(const LayoutLevel&) = delete;
    // Checked after the increment, so the 16th nested layout is allowed and the 17th is refused.
    bool TooDeep() const { return t_nesting.layouts > kMaxNestedLayouts; }
};

class Builder {
public:
    Builder(IDialogBuilderCallback* callback, CPaintManagerUI* manager)
        : m_callback(callback), m_manager(manager) {}

    platform::Result<std::unique_ptr<CControlUI>> Build(std::string_view source,
                                                        CControlUI* parent) {
        // Taken first, so a layout that then fails to load still counts toward the limit until
        // Build returns.
        const LayoutLevel level;
        if (level.TooDeep())
            return platform::Error{"layouts include each other too deeply"};
        std::string text;
        std::string name;
        size_t first = source.find_first_not_of(" \t\r\n");
        // Text whose first non-blank character is '<' is the layout itself. Otherwise source is
        // looked up in the resource index, and if that gives nothing it is used as a path.
        if (first != std::string_view::npos && source[first] == '<') {
            text = source;
            name = "<layout text>";
        } else {
            std::string file = CResourceManager::GetInstance()->GetXmlPath(source);
            if (file.empty())
                file = NormalizePath(source);
            auto read = ReadSkinFile(file);
            if (!read)
                return read.error();
            text = std::move(*read);
            name = file;
        }
        // m_text points at the local text, which lives until Build returns; Fail uses it to turn
        // byte offsets into line numbers.
        m_text = &text;
        m_file = name;
        pugi::xml_document doc;
        pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
        if (!parsed)
            return Fail(parsed.offset, parsed.description());
        pugi::xml_node root = doc.document_element();
        if (!root)
            return Fail(0, "no root element");
        // A <Window> root holds definitions and exactly one control element; any other root is
        // itself the single control.
        if (EqualsNoCase(root.name(), "Window")) {
            if (auto s = ApplyWindow(root); !s)
                return s.error();
            std::unique_ptr<CControlUI> result;
            for (pugi::xml_node n : root.children()) {
                if (n.type() != pugi::node_element)
                    continue;
                const std::string_view tag = n.name();
                // These definition elements were already handled by ApplyWindow, so they are
                // skipped here.
                if (EqualsNoCase(tag, "Font") || EqualsNoCase(tag, "Default") ||
                    EqualsNoCase(tag, "Style") || EqualsNoCase(tag, "Image") ||
                    EqualsNoCase(tag, "Theme")) {
                    continue;
                }
                // A second control element fails the build rather than being ignored.
                if (result)
                    return Fail(n.offset_debug(), "a window holds one root control");
                auto c = BuildControl(n, parent, 0);
                if (!c)
                    return c.error();
                result = std::move(*c);
            }
            if (!result)
                return Fail(root.offset_debug(), "the window has no root control");
            return result;
        }
        return BuildControl(root, parent, 0);
    }

private:
    // Produces "file:line: message", with the line found from the offset in the current text.
    // While a theme is applied, m_text and m_file are switched so the line refers to the theme
    // file.
    platform::Error Fail(ptrdiff_t offset, std::string_view what) const {
        return platform::Error{m_file + ":" + std::to_string(LineOfOffset(*m_text, offset)) + ": " +
                               std::string(what)};
    }

    platform::Status ApplyWindow(pugi::xml_node window) {
        // Without a manager there is nothing to receive window settings, so attributes and
        // definitions are not checked either.
        if (m_manager == nullptr)
            return platform::Status::Ok();
        for (pugi::xml_attribute a : window.attributes()) {
            const std::string name = ToLower(a.name());
            const std::string_view v = a.value();
            if (name == "size" || name == "mininfo") {
                auto s = ParseSize(v);
                if (!s)
                    return Fail(window.offset_debug(),
                                "bad value for '" + name + "': '" + std::string(v) + "'");
                // Both attributes use the "cx,cy" form, so one parse serves both setters.
                name == "size" ? m_manager->SetInitSize(*s) : m_manager->SetMinInfo(*s);
            } else if (name == "caption") {
                auto r = ParseRect(v);
                if (!r)
                    return Fail(window.offset_debug(),
                                "bad value for 'caption': '" + std::string(v) + "'");
                m_manager->SetCaptionRect(*r);
            } else if (name == "maxinfo" || name == "sizebox" || name == "roundcorner" ||
                       name == "opacity" || name == "layered" || name == "bktrans" ||
                       name == "showshadow") {
                // Window decoration the backend may honour.
            } else {
                // Any attribute not listed above fails the build, so a misspelt window attribute
                // is reported.
                return Fail(window.offset_debug(), "unknown window attribute '" + name + "'");
            }
        }
        // Runs only after every window attribute is accepted; themeDepth 0 stands for the window
        // itself.
        return ApplyDefinitions(window, 0);
    }

    // Fonts, per-class defaults and named styles of a window, and those of the
    // themes it names (<Theme source="..."/>, a file whose root is <Theme>).
    platform::Status ApplyDefinitions(pugi::xml_node holder, int themeDepth) {
        for (pugi::xml_node n : holder.children()) {
            if (n.type() != pugi::node_element)
                continue;
            const std::string_view tag = n.name();
            if (EqualsNoCase(tag, "Font")) {
                // The size defaults to 12 when absent; a size that is not a positive integer, or a
                // missing name, fails.
                auto size = ParseInt(n.attribute("size").as_string("12"));
                const std::string face = n.attribute("name").as_string();
                if (!size || *size <= 0 || face.empty()) {
                    return Fail(n.offset_debug(), "a font needs a name and a positive size");
                }
                const bool bold = n.attribute("bold").as_bool();
                const bool underline = n.attribute("underline").as_bool();
                const bool italic = n.attribute("italic").as_bool();
                const bool shared = n.attribute("shared").as_bool();
                // A font can be both the default and registered under an id; with neither, it is
                // checked but not stored.
                if (n.attribute("default").as_bool()) {
                    m_manager->SetDefaultFont(face, *size, bold, underline, italic, shared);
                }
                if (n.attribute("id")) {
                    auto id = ParseInt(n.attribute("id").as_string());
                    if (!id)
                        return Fail(n.offset_debug(), "bad font id");
                    m_manager->AddFont(*id, face, *size, bold, underline, italic, shared);
                }
            } else if (EqualsNoCase(tag, "Default")) {
                // Stored by class name; BuildControl applies the list to each later control with
                // that tag, before the element's own attributes.
                m_manager->AddDefaultAttributeList(n.attribute("name").as_string(),
                                                   n.attribute("value").as_string());
            } else if (EqualsNoCase(tag, "Style")) {
                m_manager->AddStyle(n.attribute("name").as_string(),
                                    n.attribute("value").as_string());
            } else if (EqualsNoCase(tag, "Theme")) {
                if (auto st = ApplyTheme(n, themeDepth); !st)
                    return st;
            }
        }
        return platform::Status::Ok();
    }

    platform::Status ApplyTheme(pugi::xml_node n, int themeDepth) {
        const std::string source = n.attribute("source").as_string();
        if (source.empty())
            return Fail(n.offset_debug(), "a theme needs a source");
        // The window's theme is checked at depth 0, so a chain of five theme files is accepted and
        // a sixth fails. Themes do not count toward the layout nesting limit.
        if (themeDepth > 4)
            return Fail(n.offset_debug(), "themes name each other too deeply");
        std::string file = CResourceManager::GetInstance()->GetXmlPath(source);
        if (file.empty())
            file = NormalizePath(source);
        auto read = ReadSkinFile(file);
        if (!read)
            return Fail(n.offset_debug(), read.error().message);
        pugi::xml_document doc;
        // A theme file that fails to parse, or whose root is not <Theme>, is reported at the
        // referring element, not at a line of its own.
        if (!doc.load_buffer(read->data(), read->size()) ||
            !EqualsNoCase(doc.document_element().name(), "Theme")) {
            return Fail(n.offset_debug(), "'" + file + "' is not a theme");
        }
        // Errors inside the theme name the theme file.
        const std::string* savedText = m_text;
        const std::string savedFile = m_file;
        // read outlives the nested ApplyDefinitions, so the pointer stays valid; both fields are
        // restored afterwards even when st holds an error.
        m_text = &*read;
        m_file = file;
        platform::Status st = ApplyDefinitions(doc.document_element(), themeDepth + 1);
        m_text = savedText;
        m_file = savedFile;
        return st;
    }

    platform::Result<std::unique_ptr<CControlUI>> Create(pugi::xml_node n) {
        const std::string_view tag = n.name();
        // The built-in factory is asked first, so a callback cannot take over a tag the factory
        // knows.
        std::unique_ptr<CControlUI> c = CControlFactory::GetInstance()->CreateControl(tag);
        if (!c && m_callback != nullptr)
            c = m_callback->CreateControl(tag);
        if (!c)
            return Fail(n.offset_debug(), "unknown control class '" + std::string(tag) + "'");
        return c;
    }

    platform::Result<std::unique_ptr<CControlUI>> BuildControl(pugi::xml_node n, CControlUI* parent,
                                                               int level) {
        if (level >= kMaxControlDepth) {
            return Fail(n.offset_debug(),
                        "controls nested more than " + std::to_string(kMaxControlDepth) + " deep");
        }
        // Counted before creation, so a control that then fails still uses up one place; nested
        // includes add to the same counter.
        if (++t_nesting.controls > kMaxControlsPerBuild) {
            return Fail(n.offset_debug(), "more than " + std::to_string(kMaxControlsPerBuild) +
                                              " controls in one layout");
        }
        auto created = Create(n);
        if (!created)
            return created.error();
        std::unique_ptr<CControlUI> c = std::move(*created);
        // The control gets its manager and parent, with init false, before any attribute is set.
        c->SetManager(m_manager, parent, false);
        if (m_manager != nullptr) {
            // Class defaults come first so the element's own attributes override them.
            if (const std::string* defaults = m_manager->GetDefaultAttributeList(n.name())) {
                std::string error;
                if (c->ApplyAttributeList(*defaults, &error) != AttrResult::Ok) {
                    return Fail(n.offset_debug(),
                                "default attributes of <" + std::string(n.name()) + ">: " + error);
                }
            }
        }
        for (pugi::xml_attribute a : n.attributes()) {
            const AttrResult r = c->SetAttribute(a.name(), a.value());
            if (r == AttrResult::Unknown) {
                return Fail(n.offset_debug(), "unknown attribute '" + std::string(a.name()) +
                                                  "' on <" + std::string(n.name()) + ">");
            }
            if (r == AttrResult::BadValue) {
                return Fail(n.offset_debug(), "bad value for '" + std::string(a.name()) + "' on <" +
                                                  std::string(n.name()) + ">: '" + a.value() + "'");
            }
        }
        // Only containers may hold child elements; text and comment nodes are skipped for any
        // control.
        auto* container = dynamic_cast<CContainerUI*>(c.get());
        for (pugi::xml_node child : n.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (container == nullptr) {
                return Fail(child.offset_debug(),
                            "<" + std::string(n.name()) + "> cannot hold controls");
            }
            // <Include> is expanded in place instead of being built as a control, so the factory
            // never sees that tag.
            if (EqualsNoCase(child.name(), "Include")) {
                auto s = Include(child, container);
                if (!s)
                    return s.error();
                continue;
            }
            auto built = BuildControl(child, container, level + 1);
            if (!built)
                return built.error();
            // Each child is added only once it is fully built, in document order.
            container->Add(std::move(*built));
        }
        return c;
    }

    platform::Status Include(pugi::xml_node n, CContainerUI* container) {
        const std::string source = n.attribute("source").as_string();
        if (source.empty())
            return Fail(n.offset_debug(), "<Include> needs a source");
        // count defaults to 1, so 0 includes nothing and more than 10000 fails. Each copy re-reads
        // and re-parses the source and adds its controls to the shared budget.
        auto count = ParseInt(n.attribute("count").as_string("1"));
        if (!count || *count < 0 || *count > 10000)
            return Fail(n.offset_debug(), "bad include count");
        for (int i = 0; i < *count; ++i) {
            // A separate builder keeps this one's m_text and m_file unchanged, and the included
            // layout's errors name its own file. A <Window> root in the included file also applies
            // its settings to the same manager.
            Builder nested(m_callback, m_manager);
            auto built = nested.Build(source, container);
            if (!built)
                return built.error();
            container->Add(std::move(*built));
        }
        return platform::Status::Ok();
    }

    IDialogBuilderCallback* m_callback;
    CPaintManagerUI* m_manager;
    const std::string* m_text = nullptr;
    std::string m_file;
};

}  // namespace

platform::Result<std::unique_ptr<CControlUI>> CDialogBuilder::Create(
    std::string_view source, IDialogBuilderCallback* callback, CPaintManagerUI* manager,
    CControlUI* parent) {
    Builder builder(callback, manager);
    auto result = builder.Build(source, parent);
    // Cleared on success, so it always describes the latest call.
    m_lastError = result ? std::string() : result.error().message;
    return result;
}

std::unique_ptr<CControlUI> CDialogBuilder::CreateOrNull(std::string_view source,
                                                         IDialogBuilderCallback* callback,
                                                         CPaintManagerUI* manager,
                                                         CControlUI* parent) {
    // Builds the same way; only the error is dropped here and left in m_lastError.
    auto result = Create(source, callback, manager, parent);
    if (!result)
        return nullptr;
    return std::move(*result);
}

}  // namespace ui
