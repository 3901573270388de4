// The object tree: every named object of the engine (layers, script tasks,
// sound channels, menu items) is a node under one of four roots. Nodes are
// addressed by '/'-separated CP932 paths relative to a current folder of
// each kind. Children are kept in ascending priority order.
//
// The tree knows its payloads only as blocks: each payload kind's owner
// makes them (AttachTaskContext here; layers, sound channels and menu items
// in their own modules) and gives the tree the function that frees them.
// Start-up makes the roots (shell/tree_roots).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct TaskContext;

inline constexpr uint32_t GROUP_KEY_BIT = 0x80000000u;
inline constexpr size_t PATH_BUFFER_SIZE = 256;  // current folders and resolved paths

struct ObjectNode {
  ObjectNode* firstChild;
  ObjectNode* lastChild;
  ObjectNode* prevSibling;
  ObjectNode* nextSibling;
  ObjectNode* parent;
  char* name;          // heap copy, NUL-terminated, CP932 bytes unchanged
  int32_t nameLength;  // bytes without the NUL
  uint32_t key;        // bits 0..30 the name key, bit 31 the group flag
  int32_t childCount;
  int64_t priority;
  uint8_t isGroup;
  void* payload;
};

extern ObjectNode* g_layerRoot;
extern ObjectNode* g_taskRoot;
extern ObjectNode* g_soundRoot;
extern ObjectNode* g_menuRoot;
extern char g_layerFolder[PATH_BUFFER_SIZE];
extern char g_taskFolder[PATH_BUFFER_SIZE];
extern char g_soundFolder[PATH_BUFFER_SIZE];
extern char g_menuFolder[PATH_BUFFER_SIZE];

// The node key of a name: MurmurHash2 with bit 31 cleared, then set for a group.
uint32_t NodeKey(const char* name, size_t length, bool isGroup);

// Writes the absolute path of path relative to base into out (a buffer of
// PATH_BUFFER_SIZE bytes). Returns 1 when the path named a group (trailing
// '/'), 0 for a plain name, -1 after an error (out is then empty): a blank
// in a segment while allowBlanks is 0, or a result that does not fit out.
// A path starting with ':' starts at the root; "../" and "./" segments are
// resolved; a path without '.', '/' and ':' is simply joined to the base.
int8_t ResolvePath(char* out, const char* path, const char* base, int8_t allowBlanks);

// mode 0: plain node only, 1: group only, other: either kind.
ObjectNode* FindNodeByPath(ObjectNode* start, const char* path, int8_t mode);
// ResolvePath then FindNodeByPath; null when the path does not resolve.
ObjectNode* ResolveAndFind(ObjectNode* root, const char* path, const char* base, int8_t allowBlanks);
ObjectNode* FindChildSegment(ObjectNode* folder, const char* text, int32_t length);
ObjectNode* FindParentFolder(const char* path, ObjectNode* root);
ObjectNode* CreateNode(ObjectNode* root, const char* path, int64_t priority, int8_t isGroup);
// Links node into parent's children after every child of a priority not
// greater than priority (a node still linked elsewhere is unlinked first).
void InsertChildByPriority(ObjectNode* parent, ObjectNode* node, int64_t priority);
// Removes node from its parent's children; the node keeps its fields and is
// not freed. A node that is not linked is left alone.
void UnlinkNode(ObjectNode* node);
// Moves a node among its siblings to a new priority: 1 when it was linked
// in again, 0 for a null node or one that is not linked (which only takes
// the priority).
int32_t SetNodeOrder(ObjectNode* node, int64_t priority);
// a takes b's priority and b takes a's (each through SetNodeOrder): 1, or
// 0 when either is null.
int32_t SwapOrderKeys(ObjectNode* a, ObjectNode* b);
ObjectNode* NthChild(ObjectNode* node, int32_t n);

// The four trees, by their roots.
enum TreeKind : int32_t { TREE_LAYERS = 0, TREE_TASKS = 1, TREE_SOUNDS = 2, TREE_MENUS = 3 };
inline constexpr int TREE_KIND_COUNT = 4;

// Frees one payload of a tree's nodes (given by the payload's owner).
using PayloadRelease = void (*)(void* payload);
// Sets how ResetObjectTree frees the payloads of one tree's nodes. A tree
// without a release frees them as plain blocks.
void SetPayloadRelease(TreeKind tree, PayloadRelease release);

// A root node: no name, no parent, and as payload a zero-filled block of
// payloadSize bytes; null after a report of the allocation failure.
ObjectNode* MakeRoot(size_t payloadSize);

// Attaches a new task context to node and returns it; null for a null node
// or after a reported allocation failure. The context has its depth-0
// frames and both run flags set.
TaskContext* AttachTaskContext(ObjectNode* node);

// Frees a node's name and the node (not its payload, not its children).
void FreeNodeShell(ObjectNode* node);
// Frees the four trees (each payload with its tree's release) and returns
// the roots and folders to their start state; the main window shows no layer.
void ResetObjectTree();

}  // namespace vt
