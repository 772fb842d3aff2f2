// The window's controls as the game's design places them, and everything they and the window
// say, for every front end alike.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "drawing/pixels.h"
#include "game/round.h"

#include <array>
#include <string_view>

namespace zepa {

inline constexpr std::string_view WindowCaption = "ZEPA GAME "; // the blank is the game's own

// The controls' places in surface pixels: the main button (Command1), the exit button
// (Command2) and the level list (Combo1).
inline constexpr PixelRect MainButtonPlace{24, 232, 137, 33};
inline constexpr PixelRect ExitButtonPlace{288, 232, 137, 33};
inline constexpr PixelRect LevelListPlace{184, 168, 153, 20};

// The main button's caption tells the phase of the round.
constexpr std::string_view Command1Caption(GameStateValue state) {
    switch (state) {
    case GameStateValue::Title:
        return "START";
    case GameStateValue::Finished:
        return "RETURN";
    default:
        return "JUMP";
    }
}
inline constexpr std::string_view Command2Caption = "EXIT";

// The level list's items, in the order it shows them, and the one chosen at start.
inline constexpr std::array<std::string_view, 4> LevelTexts = {"MANIA", "DIFFICULT", "NORMAL",
                                                               "EASY"};
inline constexpr int FirstLevel = 2;

// What a screen reader finds besides the captions: the names of what has no caption of its
// own, and what each control does.
inline constexpr std::string_view FieldName = "Playing field";
inline constexpr std::string_view LevelListName = "Level";
inline constexpr std::string_view GaugeName = "Power";
inline constexpr std::string_view ExitDescription = "Ends the game";
inline constexpr std::string_view LevelListDescription =
    "EASY, NORMAL, DIFFICULT or MANIA; any other text plays as NORMAL";
// What the main button does in the state; its name is its caption.
constexpr std::string_view mainButtonDescription(GameStateValue state) {
    switch (state) {
    case GameStateValue::Title:
        return "Starts a round at the chosen level";
    case GameStateValue::Resting:
        return "Starts the power gauge";
    case GameStateValue::Charging:
        return "Press a mouse button to fix the strength; the jumper flies on release";
    case GameStateValue::Finished:
        return "Returns to the title";
    default:
        return "The jumper is in the air";
    }
}

} // namespace zepa
