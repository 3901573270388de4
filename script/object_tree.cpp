#include "script/object_tree.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/hash.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "pixels/memory.h"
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
