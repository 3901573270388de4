/*
 * Works out the program's own path, folder and instance names once at start-up. The program file's
 * host path, or the --game folder when one was given, is turned into its CP932 drive form and
 * checked against the 260-byte buffers in local copies. Only after those checks is it copied into
 * the globals, lower-cased, with ':' for '\' in the instance names. Any failure returns before a
 * global changes and leaves a message in *problem. The special folders are filled last and never
 * fail the call; ResetProgramPaths empties every global, the --game option included.
 */
#include "common/program_paths.h"

#include <cstring>

#include "common/sjis.h"
#include "platform/system/process.h"
#include "platform/text/cp932.h"

namespace vt {

char g_programPath[PROGRAM_PATH_SIZE] = {};
char g_programFolder[PROGRAM_PATH_SIZE] = {};
char g_instanceName[PROGRAM_PATH_SIZE] = {};
char g_folderInstanceName[PROGRAM_PATH_SIZE] = {};
char g_appDataFolder[PROGRAM_PATH_SIZE] = {};
char g_documentsFolder[PROGRAM_PATH_SIZE] = {};
char g_workingFolder[PROGRAM_PATH_SIZE] = {};
std::string g_programFile;
std::string g_gameFolderOption;

namespace {

// Copies text into a path buffer when it fits whole.
bool CopyWhole(char* out, const std::string& text) {
  // Refuses 261 bytes or more so that 260 bytes and the terminator fit; on refusal out is left
  // untouched.
  if (text.size() >= PROGRAM_PATH_SIZE) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// Only the first "%s" of the converted format takes the path, after the path is turned from UTF-8
// into CP932; a format without one is kept whole, and a null problem writes nothing.
void SetProblem(std::string* problem, const char* utf8Format, const std::string& pathUtf8) {
  if (problem == nullptr) return;
  const std::string format = SysText(utf8Format);
  const std::string path = plat::Utf8ToCp932(pathUtf8);
  problem->assign(format);
  const size_t at = problem->find("%s");
  if (at != std::string::npos) problem->replace(at, 2, path);
}

// The position after the last '\' outside two-byte characters (0: none).
size_t AfterLastBackslash(const std::string& text) {
  size_t after = 0;
  // Stepping with SjisNext keeps a trail byte equal to '\' from counting; for "z:\game\run.exe"
  // the result is 8, so substr from it gives "run.exe".
  for (const char* p = text.c_str(); *p != '\0'; p = SjisNext(p))
    if (*p == '\\') after = static_cast<size_t>(p - text.c_str()) + 1;
  return after;
}

}  // namespace

int32_t ComputeProgramPaths(std::string* problem) {
  if (problem) problem->clear();
  const std::string executableHost = plat::ExecutableHostPath();
  std::string executable;
  if (executableHost.empty()) {
    SetProblem(problem, "プログラムのパスを取得できませんでした。", "");
    return PATHS_NO_PROGRAM;
  }
  if (!plat::DriveFormOfHostPath(executableHost, &executable)) {
    SetProblem(problem, "プログラムのパスに Shift-JIS で表せない文字があります。\n%s", executableHost);
    return PATHS_NOT_CP932;
  }

  // The program path and its folder, in the case they have on disk.
  std::string path;
  std::string folder;
  if (!g_gameFolderOption.empty()) {
    const std::string gameHost = plat::CanonicalFolderPath(g_gameFolderOption);
    if (gameHost.empty()) {
      SetProblem(problem, "ゲームフォルダが見つかりません。\n%s", g_gameFolderOption);
      return PATHS_NO_FOLDER;
    }
    if (!plat::DriveFormOfHostPath(gameHost, &folder)) {
      SetProblem(problem, "ゲームフォルダのパスに Shift-JIS で表せない文字があります。\n%s", gameHost);
      return PATHS_NOT_CP932;
    }
    path = folder + executable.substr(AfterLastBackslash(executable));
  } else {
    path = executable;
    folder = executable.substr(0, AfterLastBackslash(executable));
  }
  if (folder.empty() || folder.back() != '\\') folder += '\\';

  char programPath[PROGRAM_PATH_SIZE];
  char programFolder[PROGRAM_PATH_SIZE];
  if (!CopyWhole(programFolder, folder)) {
    SetProblem(problem, "プログラムのフォルダのパスが長すぎます（260バイトまで）。\n%s", plat::Cp932ToUtf8(folder));
    return PATHS_TOO_LONG;
  }
  if (!CopyWhole(programPath, path)) {
    SetProblem(problem, "プログラムのパスが長すぎます（260バイトまで）。\n%s", plat::Cp932ToUtf8(path));
    return PATHS_TOO_LONG;
  }

  // No global is written before both copies fit, so a failed call leaves the previous values in
  // place.
  std::memcpy(g_programPath, programPath, sizeof g_programPath);
  std::memcpy(g_programFolder, programFolder, sizeof g_programFolder);
  LowerCaseAscii(g_programPath);
  LowerCaseAscii(g_programFolder);
  std::memcpy(g_instanceName, g_programPath, sizeof g_instanceName);
  // The instance name keeps the lower-cased path with every single-byte '\' turned into ':', e.g.
  // "z:\game\run.exe" becomes "z::game:run.exe".
  ReplaceByteSjis(g_instanceName, '\\', ':');
  std::memcpy(g_folderInstanceName, g_programFolder, sizeof g_folderInstanceName);
  ReplaceByteSjis(g_folderInstanceName, '\\', ':');
  // Keeps the drive form in its exact case, unlike the lower-cased buffers.
  g_programFile = executable;

  // A special folder too long for its buffer stays empty; the save folder
  // then falls back to the one under the working folder.
  if (!CopyWhole(g_appDataFolder, plat::GetSpecialFolder(plat::SpecialFolder::APP_DATA))) g_appDataFolder[0] = '\0';
  if (!CopyWhole(g_documentsFolder, plat::GetSpecialFolder(plat::SpecialFolder::DOCUMENTS)))
    g_documentsFolder[0] = '\0';
  return PATHS_OK;
}

void ResetProgramPaths() {
  g_programPath[0] = '\0';
  g_programFolder[0] = '\0';
  g_instanceName[0] = '\0';
  g_folderInstanceName[0] = '\0';
  g_appDataFolder[0] = '\0';
  g_documentsFolder[0] = '\0';
  g_workingFolder[0] = '\0';
  g_programFile.clear();
  g_gameFolderOption.clear();
}

}  // namespace vt
