#include "script/object_tree.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/hash.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "pixels/memory.h"
#include "common/errors.h"
#include "script/script_runtime.h"

namespace vt {

ObjectNode* g_layerRoot = nullptr;
ObjectNode* g_taskRoot = nullptr;
ObjectNode* g_soundRoot = nullptr;
ObjectNode* g_menuRoot = nullptr;
char g_layerFolder[PATH_BUFFER_SIZE] = "W0";
char g_taskFolder[PATH_BUFFER_SIZE] = "";
char g_soundFolder[PATH_BUFFER_SIZE] = "S0";
char g_menuFolder[PATH_BUFFER_SIZE] = "M0";

namespace {

void SetText(char* buffer, const char* text) {
  std::strncpy(buffer, text, PATH_BUFFER_SIZE - 1);
  buffer[PATH_BUFFER_SIZE - 1] = '\0';
}

// The bytes up to the next '/' (or the end), stepping over two-byte characters.
const char* FindSlash(const char* p) {
  while (*p != '\0' && *p != '/') p = SjisNext(p);
  return p;
}

// A node is a member of its parent's list when its predecessor (or the
// parent, for the first child) points back at it. An unlinked node keeps its
// old links, so this tells it apart from a linked one in constant time.
bool IsLinked(const ObjectNode* node) {
  const ObjectNode* parent = node->parent;
  if (parent == nullptr) return false;
  if (node->prevSibling != nullptr) return node->prevSibling->nextSibling == node;
  return parent->firstChild == node;
}

// Where the last segment of res (n bytes) begins, 0 when there is none. The
// scan runs forward so that a '/' taken as the trail byte of a malformed
// two-byte character is treated exactly as the forward segment scan did.
size_t LastSegmentStart(const char* res, size_t n) {
  size_t start = 0;
  bool afterSlash = true;
  size_t i = 0;
  while (i < n) {
    if (res[i] == '/') {
      afterSlash = true;
      ++i;
      continue;
    }
    if (afterSlash) start = i;
    afterSlash = false;
    i += (IsLeadByte(res[i]) && i + 1 < n) ? 2 : 1;
  }
  return start;
}

// Resolves the segments of work (length bytes) into res, which has room for
// length + 1 bytes; returns the length written.
size_t ResolveSegments(const char* work, size_t length, char* res) {
  size_t n = 0;
  size_t i = 0;
  while (i < length) {
    if (work[i] == '/') {  // a separator where a segment would begin
      res[n++] = '/';
      ++i;
      continue;
    }
    size_t end = i;
    while (end < length && work[end] != '/') end += (IsLeadByte(work[end]) && end + 1 < length) ? 2 : 1;
    const bool hasSlash = end < length;
    const size_t segLength = end - i;
    if (hasSlash && segLength == 2 && work[i] == '.' && work[i + 1] == '.') {
      n = LastSegmentStart(res, n);  // drop the last segment and its separators
    } else if (!(hasSlash && segLength == 1 && work[i] == '.')) {
      const size_t copy = segLength + (hasSlash ? 1 : 0);
      std::memcpy(res + n, work + i, copy);
      n += copy;
    }
    i = end + (hasSlash ? 1 : 0);
  }
  res[n] = '\0';
  return n;
}

void ReportBadPath(std::string_view workPath) { ReportScriptErrorFormat(ERROR_BAD_PATH, 1, workPath); }

PayloadRelease g_payloadReleases[TREE_KIND_COUNT] = {};

// Frees a subtree below node (children first) with the payload release of
// its kind; the node itself is freed too.
void FreeSubtree(ObjectNode* node, PayloadRelease releasePayload) {
  ObjectNode* child = node->firstChild;
  while (child != nullptr) {
    ObjectNode* next = child->nextSibling;
    FreeSubtree(child, releasePayload);
    child = next;
  }
  if (node->payload != nullptr) releasePayload(node->payload);
  FreeNodeShell(node);
}

void FreeRoot(ObjectNode*& root, PayloadRelease releasePayload) {
  if (root == nullptr) return;
  if (releasePayload == nullptr) releasePayload = [](void* payload) { std::free(payload); };
  ObjectNode* child = root->firstChild;
  while (child != nullptr) {
    ObjectNode* next = child->nextSibling;
    FreeSubtree(child, releasePayload);
    child = next;
  }
  // The root's own block is a plain zero-filled record of the payload's size.
  std::free(root->payload);
  FreeNodeShell(root);
  root = nullptr;
}

}  // namespace

void SetPayloadRelease(TreeKind tree, PayloadRelease release) {
  if (tree >= 0 && tree < TREE_KIND_COUNT) g_payloadReleases[tree] = release;
}

ObjectNode* MakeRoot(size_t payloadSize) {
  auto* root = static_cast<ObjectNode*>(AllocateZeroed(sizeof(ObjectNode)));
  void* payload = root != nullptr ? AllocateZeroed(payloadSize) : nullptr;
  if (payload == nullptr) {
    std::free(root);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  root->payload = payload;
  return root;
}

uint32_t NodeKey(const char* name, size_t length, bool isGroup) {
  const uint32_t key = MurmurHash2(name, length) & ~GROUP_KEY_BIT;
  return isGroup ? key | GROUP_KEY_BIT : key;
}

int8_t ResolvePath(char* out, const char* path, const char* base, int8_t allowBlanks) {
  // out is written only at the end, so it may be the base or path buffer.
  if (path == nullptr) path = "";
  if (base == nullptr) base = "";
  const size_t baseLength = std::strlen(base);
  const size_t pathLength = std::strlen(path);

  bool plain = true;
  for (const char* p = path; *p != '\0'; p = SjisNext(p)) {
    if (*p == '.' || *p == '/' || *p == ':') {
      plain = false;
      break;
    }
  }

  // The work path: base and path joined, or the path alone after a ':'.
  const char* tail = path;
  bool withBase = true;
  if (!plain && path[0] == ':') {
    tail = path + 1;
    if (*tail == '/') ++tail;
    withBase = false;
  } else if (!plain && path[0] == '/') {
    tail = path + 1;
  }
  const size_t tailLength = pathLength - static_cast<size_t>(tail - path);
  const size_t prefix = (withBase && baseLength > 0) ? baseLength + 1 : 0;
  const size_t workLength = prefix + tailLength;

  // Paths of every length are resolved; only a result that does not fit the
  // caller's buffer is refused. Short work paths stay on the stack.
  char stackBuffer[2 * PATH_BUFFER_SIZE];
  std::unique_ptr<char[]> heapBuffer;
  char* work = stackBuffer;
  if (workLength >= PATH_BUFFER_SIZE) {
    heapBuffer = std::make_unique<char[]>(2 * (workLength + 1));
    work = heapBuffer.get();
  }
  char* res = work + (workLength + 1);
  if (prefix > 0) {
    std::memcpy(work, base, baseLength);
    work[baseLength] = '/';
  }
  std::memcpy(work + prefix, tail, tailLength);
  work[workLength] = '\0';

  if (plain) {
    if (workLength >= PATH_BUFFER_SIZE) {
      out[0] = '\0';
      ReportBadPath({work, workLength});
      return -1;
    }
    std::memcpy(out, work, workLength + 1);
    return 0;
  }

  if (workLength == 0) {
    out[0] = '\0';
    return 0;
  }
  if (allowBlanks == 0) {
    for (const char* p = work; *p != '\0'; p = SjisNext(p)) {
      if (*p == ' ') {
        out[0] = '\0';
        ReportBadPath({work, workLength});
        return -1;
      }
    }
  }

  size_t n = ResolveSegments(work, workLength, res);
  int8_t result = 0;
  if (n > 0 && res[n - 1] == '/') {
    res[--n] = '\0';
    result = 1;
  }
  if (n >= PATH_BUFFER_SIZE) {
    out[0] = '\0';
    ReportBadPath({work, workLength});
    return -1;
  }
  std::memcpy(out, res, n + 1);
  return result;
}

ObjectNode* FindChildSegment(ObjectNode* folder, const char* text, int32_t length) {
  if (folder == nullptr || text == nullptr || length < 0) return nullptr;
  const uint32_t key = NodeKey(text, static_cast<size_t>(length), true);
  for (ObjectNode* child = folder->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->key == key && child->nameLength == length && std::memcmp(child->name, text, length) == 0) return child;
  }
  return nullptr;
}

ObjectNode* FindNodeByPath(ObjectNode* start, const char* path, int8_t mode) {
  if (start == nullptr || path == nullptr) return nullptr;
  ObjectNode* folder = start;
  const char* p = path;
  for (const char* slash = FindSlash(p); *slash == '/'; slash = FindSlash(p)) {
    folder = FindChildSegment(folder, p, static_cast<int32_t>(slash - p));
    if (folder == nullptr) return nullptr;
    p = slash + 1;
  }
  const uint32_t key = NodeKey(p, std::strlen(p), false);
  for (ObjectNode* child = folder->firstChild; child != nullptr; child = child->nextSibling) {
    bool match;
    if (mode == 0) {
      match = child->key == key;
    } else if (mode == 1) {
      match = child->key == (key | GROUP_KEY_BIT);
    } else {
      match = (child->key & ~GROUP_KEY_BIT) == key;
    }
    if (match && child->name != nullptr && std::strcmp(child->name, p) == 0) return child;
  }
  return nullptr;
}

ObjectNode* ResolveAndFind(ObjectNode* root, const char* path, const char* base, int8_t allowBlanks) {
  char resolved[PATH_BUFFER_SIZE];
  const int8_t mode = ResolvePath(resolved, path, base, allowBlanks);
  if (mode < 0) return nullptr;
  return FindNodeByPath(root, resolved, mode);
}

ObjectNode* FindParentFolder(const char* path, ObjectNode* root) {
  if (root == nullptr || path == nullptr) return nullptr;
  ObjectNode* folder = root;
  const char* p = path;
  for (const char* slash = FindSlash(p); *slash == '/'; slash = FindSlash(p)) {
    folder = FindChildSegment(folder, p, static_cast<int32_t>(slash - p));
    if (folder == nullptr) {
      ReportScriptErrorFormat(ERROR_NO_FOLDER, 1, std::string_view(p, static_cast<size_t>(slash + 1 - p)));
      return nullptr;
    }
    p = slash + 1;
  }
  return folder;
}

ObjectNode* CreateNode(ObjectNode* root, const char* path, int64_t priority, int8_t isGroup) {
  if (path == nullptr) {
    ReportError(ERROR_NO_PATH, 1);
    return nullptr;
  }
  ObjectNode* folder = FindParentFolder(path, root);
  if (folder == nullptr) return nullptr;

  const char* name = path;
  for (const char* p = path; *p != '\0'; p = SjisNext(p)) {
    if (*p == '/') name = p + 1;
  }
  const size_t length = std::strlen(name);

  auto* node = static_cast<ObjectNode*>(AllocateZeroed(sizeof(ObjectNode)));
  char* copy = node != nullptr ? static_cast<char*>(std::malloc(length + 1)) : nullptr;
  if (copy == nullptr) {
    std::free(node);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  std::memcpy(copy, name, length + 1);
  node->name = copy;
  node->nameLength = static_cast<int32_t>(length);
  node->key = NodeKey(name, length, isGroup != 0);
  node->isGroup = isGroup != 0 ? 1 : 0;
  node->priority = priority;
  InsertChildByPriority(folder, node, priority);
  return node;
}

void InsertChildByPriority(ObjectNode* parent, ObjectNode* node, int64_t priority) {
  if (parent == nullptr || node == nullptr) return;
  // A node still linked somewhere would end up in two lists.
  if (IsLinked(node)) UnlinkNode(node);
  node->parent = parent;
  node->prevSibling = nullptr;
  node->nextSibling = nullptr;
  ObjectNode* after = parent->firstChild;
  while (after != nullptr && after->priority <= priority) after = after->nextSibling;
  if (after == nullptr) {  // append (also into an empty list)
    node->prevSibling = parent->lastChild;
    if (parent->lastChild != nullptr) {
      parent->lastChild->nextSibling = node;
    } else {
      parent->firstChild = node;
    }
    parent->lastChild = node;
  } else {  // link in before the first greater priority
    node->nextSibling = after;
    node->prevSibling = after->prevSibling;
    if (after->prevSibling != nullptr) {
      after->prevSibling->nextSibling = node;
    } else {
      parent->firstChild = node;
    }
    after->prevSibling = node;
  }
  node->priority = priority;
  ++parent->childCount;
}

void UnlinkNode(ObjectNode* node) {
  // A node that is not (or no longer) in its parent's list is left alone.
  if (node == nullptr || !IsLinked(node)) return;
  ObjectNode* parent = node->parent;
  if (node->prevSibling != nullptr) {
    node->prevSibling->nextSibling = node->nextSibling;
  } else {
    parent->firstChild = node->nextSibling;
  }
  if (node->nextSibling != nullptr) {
    node->nextSibling->prevSibling = node->prevSibling;
  } else {
    parent->lastChild = node->prevSibling;
  }
  --parent->childCount;
}

int32_t SetNodeOrder(ObjectNode* node, int64_t priority) {
  if (node == nullptr) return 0;
  if (!IsLinked(node)) {
    node->priority = priority;
    return 0;
  }
  ObjectNode* parent = node->parent;
  UnlinkNode(node);
  InsertChildByPriority(parent, node, priority);
  return 1;
}

int32_t SwapOrderKeys(ObjectNode* a, ObjectNode* b) {
  if (a == nullptr || b == nullptr) return 0;
  const int64_t keyOfA = a->priority;
  SetNodeOrder(a, b->priority);
  SetNodeOrder(b, keyOfA);
  return 1;
}

ObjectNode* NthChild(ObjectNode* node, int32_t n) {
  if (node == nullptr) return nullptr;
  ObjectNode* child = node->firstChild;
  for (int32_t k = 1; k < n && child != nullptr; ++k) child = child->nextSibling;
  return child;
}

TaskContext* AttachTaskContext(ObjectNode* node) {
  if (node == nullptr) return nullptr;
  auto* ctx = static_cast<TaskContext*>(AllocateZeroed(sizeof(TaskContext)));
  if (ctx != nullptr) {
    ctx->blockFrames[0] = static_cast<BlockFrame*>(AllocateZeroed(sizeof(BlockFrame)));
    ctx->callFrames[0] = static_cast<CallFrame*>(AllocateZeroed(sizeof(CallFrame)));
    ctx->loopFrames[0] = static_cast<LoopFrame*>(AllocateZeroed(sizeof(LoopFrame)));
    if (ctx->blockFrames[0] == nullptr || ctx->callFrames[0] == nullptr || ctx->loopFrames[0] == nullptr) {
      std::free(ctx->blockFrames[0]);
      std::free(ctx->callFrames[0]);
      std::free(ctx->loopFrames[0]);
      std::free(ctx);
      ctx = nullptr;
    }
  }
  if (ctx == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  ctx->runFlag1 = 1;
  ctx->runFlag2 = 1;
  node->payload = ctx;
  return ctx;
}

void FreeNodeShell(ObjectNode* node) {
  if (node == nullptr) return;
  std::free(node->name);
  std::free(node);
}

void ResetObjectTree() {
  FreeRoot(g_layerRoot, g_payloadReleases[TREE_LAYERS]);
  FreeRoot(g_taskRoot, g_payloadReleases[TREE_TASKS]);
  FreeRoot(g_soundRoot, g_payloadReleases[TREE_SOUNDS]);
  FreeRoot(g_menuRoot, g_payloadReleases[TREE_MENUS]);
  MainWindow().shownLayer = nullptr;
  SetText(g_layerFolder, "W0");
  SetText(g_taskFolder, "");
  SetText(g_soundFolder, "S0");
  SetText(g_menuFolder, "M0");
}

}  // namespace vt
