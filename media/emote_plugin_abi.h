/* The motion-animation plug-in's binary interface: what a plug-in library
 * ("libREZarar.so") exports and what the engine's bridge calls through it.
 * Plain C with fixed-width types, shared by the engine and by any plug-in
 * (our test double among them); it includes no engine header.
 *
 * A library exports one C function, vt_motion_entry_table: for the ABI
 * version the engine asks for, an array of `count` entry points indexed by
 * ordinal (null where the library has none), or null when it does not speak
 * that version. Each called entry has a typedef below, named after what it
 * does, with its ordinal beside it.
 *
 * Conventions: values are 32-bit floats, answers that are bytes are
 * uint8_t (1 means yes), frames are milliseconds x 0.06. Timeline names are
 * UTF-8; variable names are passed as the engine holds them (Shift-JIS).
 * Texts handed to the plug-in are NUL-terminated and lent for the call; a
 * text the plug-in answers (229) stays valid until the player is released.
 *
 * Every call is made on the engine's frame thread, inside a device
 * operation: the device's EGL context is current and its lock held. Entry
 * 121 names the player's GL texture (row 0 is the top of the picture) as the
 * target of the next draw; the device restores its own GL state after 256.
 * The texture is laid out like every tile of the engine: its R, G, B, A
 * channels hold the bytes B, G, R, A of the engine's pixels, so a plug-in
 * writes blue into the red channel and red into the blue one.
 */
#ifndef VANTIR_MEDIA_EMOTE_PLUGIN_ABI_H
#define VANTIR_MEDIA_EMOTE_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VT_MOTION_ABI_VERSION 1u
/* The table function every plug-in library exports. */
#define VT_MOTION_ENTRY_TABLE_SYMBOL "vt_motion_entry_table"
/* Ordinals run 0..256; the engine takes 1, 2, 3, 101..121 and 201..256. */
#define VT_MOTION_ORDINAL_COUNT 257u

/* The device the driver draws with (entry 2). The record stays valid while
 * the driver lives. The transforms are row-major 4 x 4 matrices for row
 * vectors (v' = v * M), as the engine last set them. */
typedef struct VtMotionDevice {
  uint32_t abiVersion;
  void* eglDisplay;                          /* EGLDisplay, or null without a GPU device */
  void* eglContext;                          /* EGLContext */
  void* (*getProcAddress)(const char* name); /* eglGetProcAddress, or null */
  void (*getTransforms)(void* host, float world[16], float view[16], float projection[16]);
  void* host; /* passed back to getTransforms */
} VtMotionDevice;

/* The pixel filter entry 3 sends pixels through: BGRA bytes changed in
 * place; a trailing partial pixel is left alone. */
typedef void (*VtMotionPixelFilter)(uint8_t* pixels, size_t bytes);

typedef const void* const* (*VtMotionEntryTableFunction)(uint32_t abiVersion, uint32_t* count);

typedef void* (*VtMotionCreateDriver)(const VtMotionDevice* device);                                      /* 2 */
typedef void (*VtMotionPrepareImage)(uint8_t* image, uint32_t size, VtMotionPixelFilter filter);          /* 3 */
typedef void (*VtMotionReleaseDriver)(void* driver);                                                      /* 102 */
typedef void* (*VtMotionLoadPlayer)(void* driver, const uint8_t* image, uint32_t size, void** outPlayer); /* 119 */
typedef void (*VtMotionSetTarget)(void* driver, uint32_t texture, int32_t width, int32_t height);         /* 121 */
typedef void (*VtMotionPlayerCall)(void* player);            /* 202, 205, 236, 253, 256 */
typedef void (*VtMotionSetSwitch)(void* player, uint8_t on); /* 208 */
typedef void (*VtMotionSetFlag)(void* player, int32_t flag); /* 212 */
typedef void (*VtMotionSetValue)(void* player, float value); /* 214, 216, 218 */
typedef void (*VtMotionSetPosition)(void* player, float x, float y, float z, float frames); /* 220 */
typedef void (*VtMotionSetScalar)(void* player, float value, float frames, float easing);   /* 222, 224 */
typedef void (*VtMotionSetTone)(void* player, uint32_t rgba, float frames, float easing);   /* 226 */
typedef int32_t (*VtMotionCountVariables)(void* player);                                    /* 228 */
typedef const char* (*VtMotionVariableName)(void* player, int32_t index);                   /* 229 */
typedef void (*VtMotionSetVariable)(void* player, const char* name, float value, float frames, float easing); /* 233 */
typedef float (*VtMotionGetVariable)(void* player, const char* name);                                         /* 234 */
typedef void (*VtMotionSetParameters)(void* player, float a, float b, float c, float d, float e);             /* 235 */
typedef uint8_t (*VtMotionTimelineQuery)(void* player, const char* timeline);           /* 244, 246 */
typedef void (*VtMotionPlayTimeline)(void* player, const char* timeline, int32_t mode); /* 245 */
typedef void (*VtMotionStopTimeline)(void* player, const char* timeline);               /* 247 */
typedef void (*VtMotionBlendTimeline)(void* player, const char* timeline, float weight, float frames, float easing,
                                      uint8_t stopAtZero);                                               /* 248 */
typedef void (*VtMotionFadeOutTimeline)(void* player, const char* timeline, float frames, float easing); /* 251 */
typedef uint8_t (*VtMotionPlayerQuery)(void* player);                                                    /* 252, 255 */
typedef void (*VtMotionAdvance)(void* player, float frames);                                             /* 254 */

/* Modes of entry 245. */
#define VT_MOTION_TIMELINE_MAIN 1
#define VT_MOTION_TIMELINE_BLENDED 3

#ifdef __cplusplus
}
#endif

#endif /* VANTIR_MEDIA_EMOTE_PLUGIN_ABI_H */
