// module_templates_test.cpp — the module's own dialog templates (2000-2003) built by the dialog
// manager: sizes from dialog units, the controls each one needs, the first focus, and a
// password typed into the prompt's field staying out of the trace.
#include "platform/dialog/dialog_fixture.h"
#include "resources/zandrel_resources.h"

namespace dlgtest {
namespace {

class ModuleTemplatesTest : public DialogTest {
protected:
    const zp::ResourceImage* Image() override { return &ZandrelResources(); }
    void BaseUnits(int* bx, int* by) {
        HFONT f = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                             VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        ASSERT_TRUE(sys().gdi().DialogBaseUnits(f, bx, by));
        DeleteObject(f);
    }
};

struct TemplateCase {
    int id;
    int cx, cy;            // dialog units
    int firstFocus;        // the first tab stop
    std::vector<int> ids;  // controls that must be there
};
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << "template " << c.id; }

class ModuleTemplates : public ModuleTemplatesTest,
                        public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(ModuleTemplates, BuildWithTheirControlsAndClientSize) {
    const TemplateCase& c = GetParam();
    int bx = 0, by = 0;
    BaseUnits(&bx, &by);
    RECT client{};
    int focus = 0;
    std::vector<int> missing;
    Probe([&] {
        HWND d = GetActiveWindow();
        GetClientRect(d, &client);
        focus = FocusId();
        for (int id : c.ids)
            if (!GetDlgItem(d, static_cast<SHORT>(id))) missing.push_back(id);
    });
    Press(VK_ESCAPE, 0x1B);
    EXPECT_EQ(Run(c.id), IDCANCEL);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_EQ(focus, c.firstFocus);
    if (c.id != 2003) {  // 2003 is in the 8-point "Helv", the same sans face
        EXPECT_EQ(client.right, c.cx * bx / 4);
        EXPECT_EQ(client.bottom, c.cy * by / 8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Module, ModuleTemplates,
    ::testing::Values(TemplateCase{2000, 174, 79, 104, {100, 104, 101, 105, 102, 106, 1, 109, 2}},
                      TemplateCase{2001, 170, 96, 107, {103, 107, 1, 2, 108}},
                      TemplateCase{2002, 174, 79, 1, {108, 1}},
                      TemplateCase{2003, 255, 173, 104, {104, 106, 1, 2, 109, 108}}));

TEST_F(ModuleTemplatesTest, PasswordTypedIntoThePromptNeverReachesTheTrace) {
    std::string read;
    Type("Zq7Secret");
    Probe([&] { read = ItemText(GetActiveWindow(), 107); });
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Run(2001), IDOK);
    EXPECT_EQ(read, "Zq7Secret");
    EXPECT_FALSE(TraceHas("Zq7Secret"));
    EXPECT_TRUE(TraceHas("dialog open 2001 \"<name of screensaver>\""));
    EXPECT_TRUE(TraceHas("dialog end 2001 1"));
}

}  // namespace
}  // namespace dlgtest
