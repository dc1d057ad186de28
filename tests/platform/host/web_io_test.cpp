// web_io_test.cpp — the web face's input records and screen rows, as the page exchanges them.
#include "host/web_io.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/script.h"
#include "win16.h"

namespace ztest {
namespace {

using zp::InputEvent;

std::optional<InputEvent> Decode(std::array<int32_t, zp::kWebInputWords> r) {
    return zp::DecodeWebInput(r.data(), 640, 480);
}

TEST(WebInput, PointerRecordsBecomeScreenInput) {
    auto move = Decode({0, 700, -5, 0, 0, 0});
    ASSERT_TRUE(move);
    EXPECT_EQ(move->type, InputEvent::Type::MouseMove);
    EXPECT_EQ(move->x, 639);  // clamped to the screen
    EXPECT_EQ(move->y, 0);
    // The browser numbers the buttons left 0, middle 1, right 2; the platform left, right,
    // middle.
    struct {
        int32_t kind, browserButton;
        InputEvent::Type type;
        uint8_t button;
    } cases[] = {{1, 0, InputEvent::Type::ButtonDown, 0},
                 {1, 2, InputEvent::Type::ButtonDown, 1},
                 {2, 1, InputEvent::Type::ButtonUp, 2}};
    for (const auto& c : cases) {
        auto ev = Decode({c.kind, 10, 20, c.browserButton, 0, 1});
        ASSERT_TRUE(ev) << c.browserButton;
        EXPECT_EQ(ev->type, c.type);
        EXPECT_EQ(ev->button, c.button) << c.browserButton;
        EXPECT_EQ(ev->x, 10);
        EXPECT_EQ(ev->y, 20);
        EXPECT_TRUE(ev->shift);
    }
    EXPECT_FALSE(Decode({1, 10, 20, 3, 0, 0}));  // a side button: the old mouse had none
    EXPECT_FALSE(Decode({9, 10, 20, 0, 0, 0}));  // no such kind
}

TEST(WebInput, KeysCarryTheirCharacterAndModifiers) {
    auto a = Decode({3, 0, 0, 0, 'A', 0});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, InputEvent::Type::KeyDown);
    EXPECT_EQ(a->vk, 'A');
    EXPECT_EQ(a->ch, 'a');
    auto shifted = Decode({3, 0, 0, 0, '1', 1});
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->ch, '!');
    auto alt = Decode({3, 0, 0, 0, 'S', 4});
    ASSERT_TRUE(alt);
    EXPECT_TRUE(alt->alt);
    auto shiftKey = Decode({3, 0, 0, 0, VK_SHIFT, 1});
    ASSERT_TRUE(shiftKey);
    EXPECT_EQ(shiftKey->ch, 0);  // a modifier makes no character
    auto up = Decode({4, 0, 0, 0, 'A', 0});
    ASSERT_TRUE(up);
    EXPECT_EQ(up->type, InputEvent::Type::KeyUp);
    EXPECT_EQ(up->ch, 0);
    // A character the page names (its field, for one beyond the US layout) is the one typed;
    // a number that is no ANSI character leaves the key's own.
    struct {
        int32_t given, vk;
        uint8_t ch;
    } named[] = {{0xE9, zp::kVkOtherLayout, 0xE9},
                 {0x80, zp::kVkOtherLayout, 0x80},
                 {0xFC, 'A', 0xFC},
                 {0x100, 'A', 'a'},
                 {-1, 'A', 'a'}};
    for (const auto& n : named) {
        auto ev = Decode({3, 0, 0, n.given, n.vk, 0});
        ASSERT_TRUE(ev) << n.given;
        EXPECT_EQ(ev->vk, n.vk) << n.given;
        EXPECT_EQ(ev->ch, n.ch) << n.given;
    }
    auto namedUp = Decode({4, 0, 0, 0xE9, zp::kVkOtherLayout, 0});
    ASSERT_TRUE(namedUp);
    EXPECT_EQ(namedUp->ch, 0);
    EXPECT_FALSE(Decode({3, 0, 0, 0, 0, 0}));    // no virtual key
    EXPECT_FALSE(Decode({3, 0, 0, 0, 300, 0}));  // beyond the virtual keys
}

TEST(WebScreen, AChangedRectangleIsSentAsRgbaRowByRow) {
    const int w = 5, h = 4;
    std::vector<uint32_t> px(w * h, 0x008080);
    px[1 * w + 2] = 0xFFFF00;
    px[2 * w + 3] = 0x123456;
    std::vector<uint8_t> rgba;
    zp::RectToRgba(px.data(), w, 2, 1, 4, 3, rgba);
    ASSERT_EQ(rgba.size(), size_t(2 * 2 * 4));
    const uint8_t expect[16] = {0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0x80, 0xFF,
                                0x00, 0x80, 0x80, 0xFF, 0x12, 0x34, 0x56, 0xFF};
    EXPECT_TRUE(std::equal(expect, expect + 16, rgba.begin()));
    zp::RectToRgba(px.data(), w, 3, 3, 3, 4, rgba);
    EXPECT_TRUE(rgba.empty());
}

}  // namespace
}  // namespace ztest
