// Builds the demo game with our tools: a compiled project written by the
// project writer and the flow writer, packed into DIR/data.vpf by the pack
// writer. Run it as `vantir --game DIR`.
//
// The game opens with a short intro movie (written by our movie writer
// beside the pack as "movie\intro.mpg", since movies are read as files;
// skipped where there is none) and waits until it has played, then starts
// a tone loop that fades in, asks whether its run counter's save file
// "save\runs.sd" exists and loads the count from it, greets with welcome on
// the first run and later with one of three greetings picked with a random
// number, in a message box whose text it builds from variables with the
// count of runs, sets the frame rate, shows a background picture (JPEG), a
// sprite with alpha (PNG) and a grip in the top left corner by which the
// window can be dragged (its drag layer), lets night fall over half the sky
// by a rule transition to a second picture, waits for a click or a key,
// lets a second task fade the sprite in and move it across the screen while
// it counts frames and turns an animated star (an image sheet of eight
// frames, shown frame by frame) and the main task waits, ends that task,
// puts a blurred sepia copy of the background behind a message window at
// the bottom of the screen, types two pages of text into it, each waiting
// for a click or Enter, hides the window, waits for a click or a key again,
// fades the tone out, saves its counters into "save\demo.sd" (vtsavels
// prints the file) and the count of runs into "save\runs.sd", writes a PNG
// of its screen to "save\screen.png", says how many frames it counted and
// ends with the end command. Its main window has a frame (title bar, close
// box, task-bar entry) and carries a menu bar "ゲーム" (次へ, フルスクリーン,
// 終了), whose items a right click also opens as a pop-up while the game
// waits for input. The tone, the pictures and the sheet are generated here
// into the pack.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "desktop/commands/window_command.h"
#include "platform/text/cp932.h"
#include "shell/wiring/system_variables.h"
#include "tools/expression_builder.h"
#include "tools/file_command_writer.h"
#include "tools/flow_writer.h"
#include "tools/image_operation_writer.h"
#include "tools/image_sheet_command_writer.h"
#include "tools/image_sheet_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/menu_command_writer.h"
#include "tools/message_command_writer.h"
#include "tools/movie_command_writer.h"
#include "tools/movie_writer.h"
#include "tools/pack_writer.h"
#include "tools/platform_command_writer.h"
#include "tools/project_writer.h"
#include "tools/save_command_writer.h"
#include "tools/sound_command_writer.h"
#include "tools/sound_writer.h"
#include "tools/task_command_writer.h"
#include "tools/text_style_writer.h"

namespace {

using vt::tools::ExpressionBuilder;
using vt::tools::FlowWriter;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
// A text literal from UTF-8 source text.
ExpressionBuilder T(const char* utf8) { return ExpressionBuilder().Text(plat::Utf8ToCp932(utf8)); }

constexpr uint16_t PLAYER = 1000;   // the name in the greeting
constexpr uint16_t RATE = 1001;     // frames per second
constexpr uint16_t SECONDS = 1002;  // how long to count
constexpr uint16_t FRAMES = 1003;   // frames counted
constexpr uint16_t TEXT = 1004;     // the greeting
constexpr uint16_t PICK = 1005;     // which greeting: 1..3
constexpr uint16_t RUNS = 1006;     // how often the game has run, this run included
constexpr uint16_t SAVED = 1007;    // the run counter's save file exists
constexpr uint16_t INTRO = 1008;    // the intro movie still plays
constexpr uint16_t FULL = 1009;     // the main window is in full screen
// The counters of script keys 0 and 1: our key map makes them key 0 (any
// key the frames poll) and key 1 (the left button).
constexpr uint16_t ANY_KEY_COUNTER = vt::SYS_MAPPED_KEY_COUNTER_FIRST;
constexpr uint16_t LEFT_BUTTON_COUNTER = vt::SYS_MAPPED_KEY_COUNTER_FIRST + 1;
// The right button's own counter (virtual key 2).
constexpr int64_t RIGHT_BUTTON_KEY = 2;

// The ids of the game menu's items.
constexpr int64_t MENU_NEXT = 30002;
constexpr int64_t MENU_FULL_SCREEN = 30003;
constexpr int64_t MENU_QUIT = 30004;

// The greeting's opening words, picked by PICK.
constexpr const char* OPENINGS[] = {"ようこそ、", "こんにちは、", "おかえりなさい、"};

// Two seconds of a soft A major chord that loops without a seam (every
// partial makes whole cycles), swelling once per second.
std::string ToneLoop() {
  constexpr uint32_t RATE = 22050;
  constexpr size_t FRAMES = RATE * 2;
  const double partials[][2] = {{220.0, 0.30}, {275.0, 0.20}, {330.0, 0.18}, {440.0, 0.08}};
  const double pi = std::acos(-1.0);
  std::vector<int16_t> samples(FRAMES * 2);
  for (size_t i = 0; i < FRAMES; ++i) {
    const double t = static_cast<double>(i) / RATE;
    double v = 0;
    for (const auto& p : partials) v += p[1] * std::sin(2 * pi * p[0] * t);
    v *= 0.75 + 0.25 * std::cos(2 * pi * t);
    const auto left = static_cast<int16_t>(std::lround(v * 0.9 * 32767));
    const auto right = static_cast<int16_t>(std::lround(v * 0.8 * 32767));
    samples[2 * i] = left;
    samples[2 * i + 1] = right;
  }
  return vt::tools::EncodeOggVorbis(samples, 2, RATE, 0.5f);
}

constexpr int32_t SCREEN_W = 640;
constexpr int32_t SCREEN_H = 480;
constexpr int32_t SPRITE_SIZE = 96;

// The background: an evening sky over two rows of hills.
std::vector<uint8_t> Background() {
  std::vector<uint8_t> bgra(static_cast<size_t>(SCREEN_W) * SCREEN_H * 4);
  for (int y = 0; y < SCREEN_H; ++y) {
    for (int x = 0; x < SCREEN_W; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * SCREEN_W + x) * 4];
      const double far = 300 + 30 * std::sin(x / 70.0);
      const double near = 380 + 40 * std::sin(x / 110.0 + 2.0);
      const double t = static_cast<double>(y) / SCREEN_H;
      int r = static_cast<int>(40 + 180 * t), g = static_cast<int>(40 + 90 * t), b = static_cast<int>(120 - 40 * t);
      if (y > far) r = 60, g = 90 + (x * 7 + y * 3) % 9, b = 70;
      if (y > near) r = 30, g = 60 + (x * 5 + y) % 11, b = 40;
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      p[3] = 255;
    }
  }
  return bgra;
}

// The same hills at night: a deep blue sky with a few stars.
std::vector<uint8_t> Night() {
  std::vector<uint8_t> bgra = Background();
  for (int y = 0; y < SCREEN_H; ++y) {
    for (int x = 0; x < SCREEN_W; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * SCREEN_W + x) * 4];
      const bool star = (x * 37 + y * 91) % 997 == 0 && y < 280;
      p[0] = star ? 255 : static_cast<uint8_t>(p[0] / 2 + 50);
      p[1] = star ? 250 : static_cast<uint8_t>(p[1] / 3);
      p[2] = star ? 240 : static_cast<uint8_t>(p[2] / 4);
    }
  }
  return bgra;
}

// The rule picture of the transition: a diagonal wipe from the top left,
// in the blue byte.
std::vector<uint8_t> DiagonalRule() {
  std::vector<uint8_t> bgra(static_cast<size_t>(SCREEN_W) * SCREEN_H * 4, 255);
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x)
      bgra[(static_cast<size_t>(y) * SCREEN_W + x) * 4] = static_cast<uint8_t>((x + y) * 255 / (SCREEN_W + SCREEN_H));
  return bgra;
}

// The sprite: a warm round light with a soft edge.
std::vector<uint8_t> Sprite() {
  std::vector<uint8_t> bgra(static_cast<size_t>(SPRITE_SIZE) * SPRITE_SIZE * 4);
  const double c = (SPRITE_SIZE - 1) / 2.0;
  for (int y = 0; y < SPRITE_SIZE; ++y) {
    for (int x = 0; x < SPRITE_SIZE; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * SPRITE_SIZE + x) * 4];
      const double d = std::hypot(x - c, y - c) / c;
      const double a = std::clamp(1.0 - d * d, 0.0, 1.0);
      p[0] = static_cast<uint8_t>(80 + 100 * (1 - d > 0 ? 1 - d : 0));
      p[1] = static_cast<uint8_t>(std::min(255.0, 200 + 55 * a));
      p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(255 * a));
    }
  }
  return bgra;
}

constexpr int32_t STAR_SIZE = 64;
constexpr int STAR_FRAMES = 8;

// Frame k of the star: five points turned by k/8 of a fifth of a turn,
// soft-edged in its alpha.
std::vector<uint8_t> StarFrame(int k) {
  std::vector<uint8_t> bgra(static_cast<size_t>(STAR_SIZE) * STAR_SIZE * 4);
  const double c = (STAR_SIZE - 1) / 2.0;
  const double turn = k * (2 * std::numbers::pi / 5) / STAR_FRAMES;
  for (int y = 0; y < STAR_SIZE; ++y) {
    for (int x = 0; x < STAR_SIZE; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * STAR_SIZE + x) * 4];
      const double r = std::hypot(x - c, y - c) / c;
      const double edge = 0.55 + 0.4 * std::cos(5 * (std::atan2(y - c, x - c) - turn));
      p[0] = static_cast<uint8_t>(60 + 120 * (1 - std::min(r, 1.0)));
      p[1] = 220;
      p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(255 * std::clamp((edge - r) * 8, 0.0, 1.0)));
    }
  }
  return bgra;
}

std::vector<uint8_t> StarSheet() {
  vt::tools::SheetDescription sheet;
  sheet.alphaFlag = 1;
  sheet.info1 = STAR_FRAMES;
  for (int k = 0; k < STAR_FRAMES; ++k) sheet.frames.push_back({STAR_SIZE, STAR_SIZE, StarFrame(k), false});
  return vt::tools::WriteImageSheet(sheet);
}

// The grip in the top left corner by which the window can be dragged: a
// small translucent tab with a light rim and six dots. Every pixel of it
// has a colour (not black), so a press anywhere on it starts the drag.
constexpr int32_t GRIP_W = 40;
constexpr int32_t GRIP_H = 24;

std::vector<uint8_t> Grip() {
  std::vector<uint8_t> bgra(static_cast<size_t>(GRIP_W) * GRIP_H * 4);
  for (int y = 0; y < GRIP_H; ++y) {
    for (int x = 0; x < GRIP_W; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * GRIP_W + x) * 4];
      const bool rim = x == GRIP_W - 1 || y == GRIP_H - 1;
      const bool dot = x >= 11 && x < 29 && (x - 11) % 7 < 3 && y >= 8 && y < 17 && (y - 8) % 6 < 3;
      p[0] = rim || dot ? 230 : 70;
      p[1] = rim || dot ? 215 : 40;
      p[2] = rim || dot ? 205 : 30;
      p[3] = dot ? 255 : rim ? 220 : 160;
    }
  }
  return bgra;
}

// The message window: a dark translucent panel along the bottom of the
// screen with a lighter rim, and the transparent layer the text is typed
// into, inset by the margin.
constexpr int32_t WINDOW_W = 600;
constexpr int32_t WINDOW_H = 120;
constexpr int32_t WINDOW_X = (SCREEN_W - WINDOW_W) / 2;
constexpr int32_t WINDOW_Y = SCREEN_H - WINDOW_H - 12;
constexpr int32_t WINDOW_MARGIN = 16;

std::vector<uint8_t> WindowPanel() {
  std::vector<uint8_t> bgra(static_cast<size_t>(WINDOW_W) * WINDOW_H * 4);
  for (int y = 0; y < WINDOW_H; ++y) {
    for (int x = 0; x < WINDOW_W; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * WINDOW_W + x) * 4];
      const bool rim = x < 2 || y < 2 || x >= WINDOW_W - 2 || y >= WINDOW_H - 2;
      p[0] = rim ? 230 : static_cast<uint8_t>(60 + y / 4);
      p[1] = rim ? 210 : 30;
      p[2] = rim ? 200 : 20;
      p[3] = rim ? 230 : 170;
    }
  }
  return bgra;
}

// The pages of the message window, typed one after another.
constexpr const char* PAGES[][2] = {
    {"夕暮れの丘に、小さな光が灯りました。", "クリックするか Enter を押すと次へ進みます。"},
    {"星は回るのをやめて、静かに光っています。", "もう一度押すと、このウィンドウを閉じます。"},
};

vt::tools::ProjectDescription DemoProject() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  // The intro movie over the whole screen, when it lies beside the game (a
  // game stamped into one program has only its pack); the script waits a
  // frame at a time until it has played.
  w.DeclareInteger(X().Var(INTRO), I(0));
  vt::tools::WriteMovieProbe(w, T("movie\\intro.mpg"), X().Var(INTRO, vt::tools::SIGIL_BYTE_BACKQUOTE));
  w.If(X().Var(INTRO).Int(0).Op('!'));
  vt::tools::WriteMoviePlay(w, {.file = T("movie\\intro.mpg"), .play = 1});
  w.Label("INTRO");
  vt::tools::WriteMovieStatus(w, vt::MOVIE_INFO_PLAYING, X().Var(INTRO, vt::tools::SIGIL_BYTE_BACKQUOTE));
  w.If(X().Var(INTRO).Int(1).Op('='));
  w.WaitFrames(I(1));
  w.Goto("INTRO");
  w.EndIf();
  w.EndIf();
  // The tone loop fades in over a second and plays until the end.
  vt::tools::WriteSoundControl(
      w, {.path = T("bgm"), .file = T("sound\\tone"), .play = 1, .fadeMs = 1000, .level = I(200)});
  w.DeclareString(X().Var(PLAYER), T("プレイヤー"));
  w.DeclareInteger(X().Var(RATE), I(30));
  w.DeclareInteger(X().Var(SECONDS), I(2));
  w.DeclareInteger(X().Var(FRAMES), I(0));
  w.DeclareString(X().Var(TEXT));
  w.DeclareInteger(X().Var(PICK));
  w.DeclareInteger(X().Var(RUNS), I(0));
  w.DeclareInteger(X().Var(SAVED), I(0));
  w.DeclareInteger(X().Var(FULL), I(0));
  // The game menu: the one item of the window's menu bar, and the pop-up a
  // right click opens.
  const struct {
    const char* path;
    const char* caption;
    int64_t order;
    int64_t id;
  } menu[] = {{"bar/", "bar", 1, 0},
              {"bar/game/", "ゲーム(&G)", 1, 0},
              {"bar/game/next", "次へ(&N)", 1, MENU_NEXT},
              {"bar/game/full", "フルスクリーン(&F)", 2, MENU_FULL_SCREEN},
              {"bar/game/quit", "終了(&Q)", 3, MENU_QUIT}};
  for (const auto& m : menu) {
    vt::tools::MenuItemSetCall item;
    item.path = T(m.path);
    item.caption = T(m.caption);
    item.order = I(m.order);
    if (m.id != 0) item.commandId = I(m.id);
    vt::tools::WriteMenuItemSet(w, item);
  }
  vt::tools::WriteMenuBar(w, 0, T("bar"));
  // An icon in the desktop's tray (where there is one) opens the same menu on
  // a right click; over the window the pointer is a hand, hidden three
  // seconds after a key is used and shown again when the mouse moves.
  vt::tools::TrayIconCall tray;
  tray.on = I(1);
  tray.tip = T("vantir デモ");
  tray.menu = T("M0/bar/game");
  vt::tools::WriteTrayIcon(w, tray);
  vt::tools::CursorCall cursor;
  cursor.mode = I(1);
  cursor.delay = I(3000);
  cursor.showOnMove = I(1);
  cursor.showOnButton = I(1);
  cursor.shape = I(11);
  vt::tools::WriteCursor(w, cursor);
  // The count of earlier runs, when there were any.
  vt::tools::WriteFileQuery(w, vt::tools::FileSubject::DATA, T("save\\runs.sd"), vt::tools::FileQuestion::EXISTS,
                            X().Var(SAVED));
  w.If(X().Var(SAVED).Int(1).Op('='));
  vt::tools::SaveDataCall load;
  load.name = T("runs");
  load.dno = I(1);
  load.variable = X().Var(RUNS, vt::tools::SIGIL_BYTE_BACKQUOTE);
  vt::tools::WriteLoadData(w, load);
  w.EndIf();
  w.Let(X().Var(RUNS), I(1), vt::tools::LET_ADD);
  // The first run says welcome; later ones pick a greeting at random.
  w.Let(X().Var(PICK), I(1));
  w.If(X().Var(RUNS).Int(1).Op('>'));
  vt::tools::WriteMath(w, vt::tools::MathOperation::RANDOM, X().Var(PICK), vt::tools::MathOperand{I(1)},
                       vt::tools::MathOperand{I(3)});
  w.EndIf();
  const auto opening = [&](int k) { w.Let(X().Var(TEXT), T(OPENINGS[k]), vt::tools::LET_SET, vt::KIND_TEXT); };
  w.If(X().Var(PICK).Int(1).Op('='));
  opening(0);
  w.ElseIf(X().Var(PICK).Int(2).Op('='));
  opening(1);
  w.Else();
  opening(2);
  w.EndIf();
  // Then "プレイヤーさん！ 30 フレーム毎秒で 60 フレーム数えます。"
  w.Let(X().Var(TEXT),
        X().Var(PLAYER)
            .Then(T("さん！ "))
            .Op('+')
            .Var(RATE)
            .Op('s')
            .Op('+')
            .Then(T(" フレーム毎秒で "))
            .Op('+')
            .Var(RATE)
            .Var(SECONDS)
            .Op('*')
            .Op('s')
            .Op('+')
            .Then(T(" フレーム数えます。起動は "))
            .Op('+')
            .Var(RUNS)
            .Op('s')
            .Op('+')
            .Then(T(" 回目です。"))
            .Op('+'),
        vt::tools::LET_ADD, vt::KIND_TEXT);
  vt::tools::MessageBoxCall hello;
  hello.caption = T("vantir デモ");
  hello.text = X().Var(TEXT);
  hello.icon = 1;
  vt::tools::WriteMessageBox(w, hello);
  vt::tools::WriteSetFrameRate(w, X().Var(RATE));
  // The background, and the sprite at its left, transparent until the
  // counter fades it in.
  using vt::tools::LayerSetCall;
  vt::tools::WriteLayerSet(w,
                           LayerSetCall(T("bg")).Set(vt::LAYER_ARG_ORDER, 1).Text(vt::LAYER_ARG_IMAGE, T("cg\\sky")));
  vt::tools::WriteLayerSet(w, LayerSetCall(T("sprite"))
                                  .Set(vt::LAYER_ARG_ORDER, 2)
                                  .Text(vt::LAYER_ARG_IMAGE, T("cg\\light"))
                                  .Set(vt::LAYER_ARG_X, 40)
                                  .Set(vt::LAYER_ARG_Y, 150)
                                  .Set(vt::LAYER_ARG_OPACITY, 0));
  // The star: a layer of its own that shows the sheet's frames.
  vt::tools::WriteLayerSet(w, LayerSetCall(T("star"))
                                  .Set(vt::LAYER_ARG_ORDER, 3)
                                  .Text(vt::LAYER_ARG_IMAGE, T(""))
                                  .Set(vt::LAYER_ARG_X, 540)
                                  .Set(vt::LAYER_ARG_Y, 40));
  vt::tools::WriteImageSheetCommand(w, {.path = T("star"), .file = T("cg\\star.vsh"), .frame = I(0)});
  // The grip, on top of everything, is the window's drag layer: pressed
  // and held, it moves the window as its title bar does (the press counts
  // as a click too).
  vt::tools::WriteLayerSet(
      w, LayerSetCall(T("grip")).Set(vt::LAYER_ARG_ORDER, 9).Text(vt::LAYER_ARG_IMAGE, T("cg\\grip")));
  w.Add(vt::SLOT_WINDOW, {vt::tools::Argument(vt::WINDOW_ARG_NUMBER, I(0)),
                          vt::tools::Argument(vt::WINDOW_ARG_DRAG_LAYER, T("grip"), vt::KIND_TEXT)});
  // Night falls over the top left half of the sky: a rule transition from
  // the evening picture to the night one through a diagonal rule, written
  // back into the background.
  vt::tools::WriteLayerSet(w, LayerSetCall(T("night"))
                                  .Set(vt::LAYER_ARG_ORDER, 1)
                                  .Text(vt::LAYER_ARG_IMAGE, T("cg\\night"))
                                  .Set(vt::LAYER_ARG_VISIBLE, 0));
  vt::tools::WriteLayerSet(w, LayerSetCall(T("rule"))
                                  .Set(vt::LAYER_ARG_ORDER, 1)
                                  .Text(vt::LAYER_ARG_IMAGE, T("cg\\rule"))
                                  .Set(vt::LAYER_ARG_VISIBLE, 0));
  vt::tools::WriteImageOperation(w, {.target = "bg",
                                     .further = {"night", "rule", "bg"},
                                     .numbers = {{vt::IMAGE_FLAG_RULE, 1}},
                                     .value = I(110),
                                     .value2 = I(48)});
  // The picture waits for a click or a key.
  w.Gosub("WAIT_FOR_INPUT");
  // The counter runs in its own task while the main task waits.
  vt::tools::TaskStartCall counter;
  counter.name = T("counter");
  counter.label = T("COUNTER");
  vt::tools::WriteTaskStart(w, counter);
  w.WaitFrames(X().Var(RATE).Var(SECONDS).Op('*'));
  vt::tools::WriteTaskEnd(w, T("counter"));
  // Behind the message window, a blurred sepia copy of the background's
  // part it covers.
  vt::tools::WriteLayerSet(w, LayerSetCall(T("backdrop"))
                                  .Set(vt::LAYER_ARG_ORDER, 4)
                                  .Text(vt::LAYER_ARG_IMAGE, T(""))
                                  .Set(vt::LAYER_ARG_X, WINDOW_X)
                                  .Set(vt::LAYER_ARG_Y, WINDOW_Y));
  vt::tools::WriteImageOperation(w, {.target = "bg",
                                     .further = {"backdrop"},
                                     .numbers = {{vt::IMAGE_FLAG_SEPIA, 1},
                                                 {vt::IMAGE_ARG_X1, WINDOW_X},
                                                 {vt::IMAGE_ARG_Y1, WINDOW_Y},
                                                 {vt::IMAGE_ARG_X2, WINDOW_X + WINDOW_W - 1},
                                                 {vt::IMAGE_ARG_Y2, WINDOW_Y + WINDOW_H - 1}}});
  vt::tools::WriteImageOperation(w, {.target = "backdrop", .numbers = {{vt::IMAGE_FLAG_BLUR, 1}}, .value = I(6)});
  // The message window: its panel, the text layer above it, and the text
  // typed at 60 ms a character in white; each page waits for a click or
  // Enter, then the next starts on a cleared page.
  vt::tools::WriteLayerSet(w, LayerSetCall(T("window"))
                                  .Set(vt::LAYER_ARG_ORDER, 5)
                                  .Text(vt::LAYER_ARG_IMAGE, T("cg\\window"))
                                  .Set(vt::LAYER_ARG_X, WINDOW_X)
                                  .Set(vt::LAYER_ARG_Y, WINDOW_Y));
  vt::tools::WriteLayerSet(w, LayerSetCall(T("message"))
                                  .Set(vt::LAYER_ARG_ORDER, 6)
                                  .Text(vt::LAYER_ARG_IMAGE, T("cg\\window_text"))
                                  .Set(vt::LAYER_ARG_X, WINDOW_X + WINDOW_MARGIN)
                                  .Set(vt::LAYER_ARG_Y, WINDOW_Y + WINDOW_MARGIN));
  vt::tools::WriteTextStyleSet(
      w, {.style = 0, .colour = vt::tools::StyleValue{0xFFFFFF}, .size = vt::tools::StyleValue{22}});
  vt::tools::MessageSettingsCall window;
  window.target = T("message");
  window.charDelay = 60;
  window.waitAtEnd = 1;
  window.newPageAtEnd = 1;
  vt::tools::WriteMessageSettings(w, window);
  vt::tools::MessageSettingsCall lineBreak;
  lineBreak.newLine = true;
  for (const auto& page : PAGES) {
    vt::tools::WriteMessageText(w, plat::Utf8ToCp932(page[0]));
    vt::tools::WriteMessageSettings(w, lineBreak);
    vt::tools::WriteMessageText(w, plat::Utf8ToCp932(page[1]));
    vt::tools::WriteMessageEnd(w);
  }
  for (const char* layer : {"backdrop", "window", "message"})
    vt::tools::WriteLayerSet(w, LayerSetCall(T(layer)).Set(vt::LAYER_ARG_VISIBLE, 0));
  // And once more before the end.
  w.Gosub("WAIT_FOR_INPUT");
  vt::tools::WriteSoundControl(w, {.path = T("bgm"), .play = 0, .fadeMs = 1000});
  w.WaitMs(I(1100));
  // The counters as entries 1 to 3 of the save file.
  const uint16_t counters[] = {RATE, SECONDS, FRAMES};
  for (int i = 0; i < 3; ++i) {
    vt::tools::SaveDataCall save;
    save.dno = I(i + 1);
    save.variable = X().Var(counters[i], vt::tools::SIGIL_BYTE_BACKQUOTE);
    if (i == 2) save.name = T("demo");
    vt::tools::WriteSaveData(w, save);
  }
  // The buffers are kept after a write: emptied for the next file.
  vt::tools::WriteClearDataBuffers(w);
  vt::tools::SaveDataCall runs;
  runs.dno = I(1);
  runs.variable = X().Var(RUNS, vt::tools::SIGIL_BYTE_BACKQUOTE);
  runs.name = T("runs");
  vt::tools::WriteSaveData(w, runs);
  // A picture of the screen: the layer the window shows.
  vt::tools::FileOperationCall screenshot;
  screenshot.pathA = T("save\\screen");
  screenshot.layer = T(":W0/");
  vt::tools::WriteFileOperation(w, screenshot);
  vt::tools::MessageBoxCall bye;
  bye.caption = T("vantir デモ");
  bye.text = T("数えたフレーム: ").Var(FRAMES).Op('s').Op('+').Then(T("。おしまい！")).Op('+');
  vt::tools::WriteMessageBox(w, bye);
  vt::tools::WriteEndProgram(w);
  // Waits a frame at a time until a key (any polled key is key 0) or the
  // left button goes down.
  w.Subroutine("WAIT_FOR_INPUT");
  w.Label("WAIT_FOR_INPUT_AGAIN");
  // A right click opens the game menu; its "next" counts as input, its
  // "quit" ends the game.
  w.If(X().Element(vt::SYS_KEY_COUNTER, {I(RIGHT_BUTTON_KEY)}).Int(1).Op('='));
  vt::tools::WritePopupMenu(w, T("M0/bar/game"));
  w.EndIf();
  w.If(X().Var(vt::SYS_LAST_MENU_COMMAND).Int(MENU_QUIT).Op('='));
  vt::tools::WriteEndProgram(w);
  w.EndIf();
  // "Full screen" toggles full screen and goes on waiting.
  w.If(X().Var(vt::SYS_LAST_MENU_COMMAND).Int(MENU_FULL_SCREEN).Op('='));
  w.Let(X().Var(vt::SYS_LAST_MENU_COMMAND), I(0));
  w.Add(vt::SLOT_WINDOW_INFO,
        {vt::tools::Argument(vt::WINDOW_INFO_NUMBER, I(0)),
         vt::tools::Argument(vt::WINDOW_INFO_RESULT, X().Var(FULL, vt::tools::SIGIL_BYTE_BACKQUOTE)),
         vt::tools::Argument(vt::WINDOW_INFO_FULL_SCREEN, I(1))});
  w.Add(vt::SLOT_WINDOW, {vt::tools::Argument(vt::WINDOW_ARG_NUMBER, I(0)),
                          vt::tools::Argument(vt::WINDOW_ARG_FULL_SCREEN, I(1).Var(FULL).Op('-'))});
  w.EndIf();
  w.If(X().Var(vt::SYS_LAST_MENU_COMMAND).Int(MENU_NEXT).Op('='));
  w.Let(X().Var(vt::SYS_LAST_MENU_COMMAND), I(0));
  w.Return();
  w.EndIf();
  w.If(X().Var(ANY_KEY_COUNTER).Int(1).Op('=').Var(LEFT_BUTTON_COUNTER).Int(1).Op('=').Op('|'));
  w.Return();
  w.EndIf();
  w.WaitFrames(I(1));
  w.Goto("WAIT_FOR_INPUT_AGAIN");
  w.Label("COUNTER");
  w.Let(X().Var(FRAMES), I(1), vt::tools::LET_ADD);
  // Each frame the sprite grows more opaque and moves on.
  vt::tools::WriteLayerSet(
      w,
      LayerSetCall(T("sprite")).Set(vt::LAYER_ARG_OPACITY, 8, vt::ASSIGN_ADD).Set(vt::LAYER_ARG_X, 8, vt::ASSIGN_ADD));
  // The star turns one frame every second frame.
  vt::tools::WriteImageSheetCommand(
      w, {.path = T("star"), .frame = X().Var(FRAMES).Int(2).Op('/').Int(STAR_FRAMES).Op('%')});
  w.WaitFrames(I(1));
  w.Goto("COUNTER");

  vt::tools::ProjectDescription project = vt::tools::MinimalProject();
  project.settings.caption = plat::Utf8ToCp932("vantir デモ");
  // A window with its frame: title bar, close box and a task-bar entry.
  project.settings.mainWindowMode = 1;
  project.variableCount = 1100;
  // The two key counters the waits read.
  for (uint16_t counter : {ANY_KEY_COUNTER, LEFT_BUTTON_COUNTER}) {
    vt::tools::VariableDefinitionEntry key;
    key.number = counter;
    key.type = 1;
    project.variables.push_back(key);
  }
  // The keys' own counters (the right button's) and the last menu command.
  vt::tools::VariableDefinitionEntry keys;
  keys.number = vt::SYS_KEY_COUNTER;
  keys.type = 1;
  keys.sizes = {1024};
  project.variables.push_back(keys);
  vt::tools::VariableDefinitionEntry command;
  command.number = vt::SYS_LAST_MENU_COMMAND;
  command.type = 1;
  project.variables.push_back(command);
  vt::tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: build_demo DIR  (writes DIR/data.vpf)\n");
    return 2;
  }
  vt::tools::PackDescription pack;
  vt::tools::ProjectFiles files = vt::tools::BuildProjectFiles(DemoProject());
  const std::string tone = ToneLoop();
  files["sound\\tone.ogg"] = std::vector<uint8_t>(tone.begin(), tone.end());
  files["cg\\sky.jpg"] = vt::tools::WriteJpegFromBgra(SCREEN_W, SCREEN_H, Background());
  files["cg\\night.png"] = vt::tools::WritePngFromBgra(SCREEN_W, SCREEN_H, Night(), false);
  files["cg\\rule.png"] = vt::tools::WritePngFromBgra(SCREEN_W, SCREEN_H, DiagonalRule(), false);
  files["cg\\light.png"] = vt::tools::WritePngFromBgra(SPRITE_SIZE, SPRITE_SIZE, Sprite(), true);
  files["cg\\star.vsh"] = StarSheet();
  files["cg\\grip.png"] = vt::tools::WritePngFromBgra(GRIP_W, GRIP_H, Grip(), true);
  files["cg\\window.png"] = vt::tools::WritePngFromBgra(WINDOW_W, WINDOW_H, WindowPanel(), true);
  files["cg\\window_text.png"] = vt::tools::WritePngFromBgra(
      WINDOW_W - 2 * WINDOW_MARGIN, WINDOW_H - 2 * WINDOW_MARGIN,
      std::vector<uint8_t>(static_cast<size_t>(WINDOW_W - 2 * WINDOW_MARGIN) * (WINDOW_H - 2 * WINDOW_MARGIN) * 4, 0),
      true);
  for (const auto& [name, bytes] : files) {
    vt::tools::PackEntry e;
    e.name = name;
    e.data = bytes;
    e.compress = true;
    pack.entries.push_back(std::move(e));
  }
  // The intro: four frames of 50 per second, without sound (short, so that
  // the input scripts' first click still finds the greeting's picture).
  vt::tools::MovieSpec intro;
  intro.width = 160;
  intro.height = 120;
  intro.frames = 4;
  intro.fps = 50;
  intro.sound = false;
  const std::string movieFolder = std::string(argv[1]) + "/movie";
  mkdir(movieFolder.c_str(), 0755);
  const std::string movieError = vt::tools::WriteMovieFile(movieFolder + "/intro.mpg", intro);
  if (!movieError.empty()) {
    std::fprintf(stderr, "build_demo: the intro movie could not be written: %s\n", movieError.c_str());
    return 1;
  }
  const std::string path = std::string(argv[1]) + "/data.vpf";
  if (!vt::tools::WritePack(pack, path)) {
    std::fprintf(stderr, "build_demo: %s could not be written\n", path.c_str());
    return 1;
  }
  return 0;
}
