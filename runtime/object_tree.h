// The object tree: every named object of the engine (layers, script tasks,
// sound channels, menu items) is a node under one of four roots. Nodes are
// addressed by '/'-separated CP932 paths relative to a current folder of
// each kind. Children are kept in ascending priority order.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct LayerRecord;
struct TaskContext;
struct MenuItemRecord;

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
// Moves a node among its siblings to a new priority.
void SetNodeOrder(ObjectNode* node, int64_t priority);
ObjectNode* NthChild(ObjectNode* node, int32_t n);

// The four roots with their start-up children "W0", "" and "SYSTEM", "S0"
// and "M0"; the current folders get their start values.
void CreateTreeRoots();
// Attach a new payload to node and return it; null for a null node or after
// a reported allocation failure. The task context has its depth-0 frames and
// both run flags set; the name record copies at most 260 bytes of text, cut
// at a character boundary.
TaskContext* AttachTaskContext(ObjectNode* node);
MenuItemRecord* AttachNameRecord(ObjectNode* node, const char* text);
LayerRecord* AttachSharedRecord(ObjectNode* node, LayerRecord* record);

// Frees a node's name and the node (not its payload, not its children).
void FreeNodeShell(ObjectNode* node);
// Frees the four trees and returns the roots and folders to their start state.
void ResetObjectTree();

}  // namespace vt
