/*
 * Runs the script's Flash open, close and status commands over the one shared g_flashHost record.
 * The open command updates the logical rectangle, checks and stores the file name, and, when asked
 * to open, creates a host rectangle over the drawn picture and stores the frame count
 * CreateFlashControl returns, which is 0 here. Close releases the control and window and clears
 * the record; ResetFlashHost only forgets them. FitFlashWindow moves an existing window after the
 * main window is resized.
 */
#include "media/flash_host.h"

#include <cstdio>
#include <string>

#include "common/error_codes.h"
#include "common/message_box.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "platform/files/files.h"
#include "platform/core/record.h"
#include "script/command_arguments.h"
#include "common/errors.h"
#include "script/variables.h"

namespace vt {

FlashHostState g_flashHost;

namespace {

// Truncates to FLASH_NAME_SIZE - 1 bytes and adds a terminator so the in-place C-string helpers
// stop at the name's end, removing it before return; a null text gives an empty name.
std::string NormalisedName(const char* text) {
  std::string name(text != nullptr ? text : "");
  if (name.size() >= FLASH_NAME_SIZE) name.resize(FLASH_NAME_SIZE - 1);
  name.push_back('\0');
  LowerCaseAscii(name.data());
  ReplaceByteSjis(name.data(), '/', '\\');
  name.pop_back();
  return name;
}

// Uses a 64-bit product; 100 logical pixels with drawn 960 and logical 640 gives 150, and a
// logical size of 0 leaves the value unscaled.
int32_t Scaled(int32_t value, int32_t drawn, int32_t logical) {
  return logical != 0 ? static_cast<int32_t>(static_cast<int64_t>(value) * drawn / logical) : value;
}

}  // namespace

int32_t CreateFlashControl(plat::HostRect window, const char* path) {
  plat::Record("CreateFlashControl", std::to_string(window) + " " + (path != nullptr ? path : ""));
  // The control library is looked for once per run; it is never there.
  if (g_flashHost.atlInitialised == 0) {
    g_flashHost.atlInitialised = 1;
    ShowMessageBox(nullptr, "%s", FLASH_NO_ATL_TEXT);
  }
  return 0;
}

void ReleaseFlashControl() {
  plat::Record("ReleaseFlashControl", "");
  if (g_flashHost.flashInstances > 0) --g_flashHost.flashInstances;
}

void DestroyFlashWindow() {
  plat::Record("DestroyFlashWindow", "");
  plat::DestroyHostRect(g_flashHost.flashWindow);
  // A zero handle makes FitFlashWindow skip and tells a later open that no window is left.
  g_flashHost.flashWindow = 0;
}

int32_t IsFlashPlaying() { return 0; }
int32_t GetFlashCurrentFrame() { return 0; }
int32_t GetFlashRootVariable(const char*) { return 0; }

void FitFlashWindow() {
  const FlashHostState& f = g_flashHost;
  if (f.flashWindow == 0) return;
  const int32_t lw = MainWindow().logicalWidth;
  const int32_t lh = MainWindow().logicalHeight;
  // Positions scale by client over logical size plus half the client-drawn margin, sizes by drawn
  // over logical: with logical width 640, client 1280 and drawn 960, flashX 10 lands at 180 and
  // width 640 becomes 960.
  const double sx = lw != 0 ? static_cast<double>(g_clientWidth) / lw : 1.0;
  const double sy = lh != 0 ? static_cast<double>(g_clientHeight) / lh : 1.0;
  const double ox = (g_clientWidth - g_drawnWidth) / 2;
  const double oy = (g_clientHeight - g_drawnHeight) / 2;
  plat::MoveHostRect(f.flashWindow, static_cast<int32_t>(f.flashX * sx + ox), static_cast<int32_t>(f.flashY * sy + oy),
                     Scaled(f.flashWidth, g_drawnWidth, lw), Scaled(f.flashHeight, g_drawnHeight, lh));
}

int32_t CmdFlashOpen() {
  if (EvaluateCommandArguments(SLOT_FLASH_OPEN) != 0) return -1;
  FlashHostState& f = g_flashHost;
  // Indexed by id - FLASH_ARG_X, so the four ids must stay consecutive and in this order; each
  // given value passes through its assignment operator.
  int32_t* const fields[] = {&f.flashX, &f.flashY, &f.flashWidth, &f.flashHeight};
  for (int id = FLASH_ARG_X; id <= FLASH_ARG_HEIGHT; ++id) {
    const ArgumentEntry* a = GivenArgument(id);
    int32_t* field = fields[id - FLASH_ARG_X];
    if (a != nullptr) *field = static_cast<int32_t>(ApplyAssignOperator(a->operatorNumber, *field, a->value));
  }
  if (const ArgumentEntry* file = GivenArgument(FLASH_ARG_FILE)) {
    const std::string name = NormalisedName(file->text);
    // A new file resets each coordinate not given in this call to the full logical screen.
    if (GivenArgument(FLASH_ARG_X) == nullptr) f.flashX = 0;
    if (GivenArgument(FLASH_ARG_Y) == nullptr) f.flashY = 0;
    if (GivenArgument(FLASH_ARG_WIDTH) == nullptr) f.flashWidth = MainWindow().logicalWidth;
    if (GivenArgument(FLASH_ARG_HEIGHT) == nullptr) f.flashHeight = MainWindow().logicalHeight;
    // Opening and closing only proves the file exists; on failure the rectangle is already
    // updated.
    const int handle = plat::OpenFileRead(name);
    if (handle == 0) {
      ReportScriptErrorFormat(ERROR_FILE_NOT_FOUND, 1, name.c_str());
      return -1;
    }
    plat::CloseFile(handle);
    std::snprintf(f.flashFileName, FLASH_NAME_SIZE, "%s", name.c_str());
    f.flashPlaying = 0;
  }
  const ArgumentEntry* open = GivenArgument(FLASH_ARG_OPEN);
  // Open values other than 1 only update the stored state.
  if (open == nullptr || open->value != 1) return 0;
  // A second open replaces the first: its control and window go first.
  if (f.flashWindow != 0) {
    ReleaseFlashControl();
    DestroyFlashWindow();
  }
  f.flashWindow = plat::CreateHostRect(MainWindow().handle, g_drawnOffsetX + f.flashX, g_drawnOffsetY + f.flashY,
                                       Scaled(f.flashWidth, g_drawnWidth, MainWindow().logicalWidth),
                                       Scaled(f.flashHeight, g_drawnHeight, MainWindow().logicalHeight));
  // A failed window is reported by message box only; the command still returns 0.
  if (f.flashWindow == 0) {
    ShowMessageBox(nullptr, "%s", FLASH_NO_WINDOW_TEXT);
    return 0;
  }
  const std::string path = std::string(g_workingFolder) + f.flashFileName;
  f.flashTotalFrames = CreateFlashControl(f.flashWindow, path.c_str());
  const ArgumentEntry* user = GivenArgument(FLASH_ARG_USER_VALUE);
  f.flashUserValue = user != nullptr ? static_cast<int32_t>(user->value) : 0;
  // Set even when no control was made, so frame queries answer from the stored values.
  f.flashPlaying = 1;
  return 0;
}

int32_t CmdFlashClose() {
  if (EvaluateCommandArguments(SLOT_FLASH_CLOSE) != 0) return -1;
  ReleaseFlashControl();
  DestroyFlashWindow();
  FlashHostState& f = g_flashHost;
  f.flashFileName[0] = '\0';
  f.flashPlaying = 0;
  f.flashUserValue = 0;
  f.flashTotalFrames = 0;
  return 0;
}

int32_t CmdFlashStatus() {
  if (EvaluateCommandArguments(SLOT_FLASH_STATUS) != 0) return -1;
  const ArgumentEntry* out = GivenArgument(FLASH_INFO_OUTPUT);
  const FlashHostState& f = g_flashHost;
  int first = -1;
  // Only the lowest-numbered given query is answered; with none, or with no output variable,
  // nothing is written.
  for (int id = FLASH_INFO_PLAYING; id <= FLASH_INFO_TOTAL_FRAMES && first < 0; ++id)
    if (GivenArgument(id) != nullptr) first = id;
  if (first < 0 || out == nullptr) return 0;
  int32_t answer = 0;
  switch (first) {
    case FLASH_INFO_PLAYING:
      answer = IsFlashPlaying();
      break;
    case FLASH_INFO_ROOT_VARIABLE:
      answer = GetFlashRootVariable(FLASH_ROOT_VARIABLE);
      break;
    case FLASH_INFO_X:
      answer = f.flashX;
      break;
    case FLASH_INFO_Y:
      answer = f.flashY;
      break;
    case FLASH_INFO_WIDTH:
      answer = f.flashWidth;
      break;
    case FLASH_INFO_HEIGHT:
      answer = f.flashHeight;
      break;
    default:
      // The control's values answer only while the movie is open.
      if (f.flashPlaying == 0) {
        // The output element is reset rather than given 0.
        ResetOutputElement(out);
        return 0;
      }
      answer = first == FLASH_INFO_CURRENT_FRAME ? GetFlashCurrentFrame()
               : first == FLASH_INFO_USER_VALUE  ? f.flashUserValue
                                                 : f.flashTotalFrames;
      break;
  }
  WriteElementInt(out->variable, out->element, answer);
  return 0;
}

void ResetFlashHost() {
  FlashHostState& f = g_flashHost;
  f.flashWindow = 0;  // the rectangles go with the platform's reset
  f.flashFileName[0] = '\0';
  f.flashPlaying = 0;
  f.flashTotalFrames = f.flashUserValue = 0;
  f.flashX = f.flashY = f.flashWidth = f.flashHeight = 0;
  f.flashInstances = 0;
  // Cleared so the next CreateFlashControl shows its message box again.
  f.atlInitialised = 0;
}

}  // namespace vt
