/*
 * Runs a GPU device over EGL and OpenGL ES 3, with both libraries looked up at run time.
 * Direct3DCreate opens the EGL library, loads its functions, opens a display and picks an ES 3
 * config. CreateDevice then makes a context with no surface, loads the GL functions, and creates a
 * framebuffer, a vertex buffer and a back-buffer texture. Every target is drawn by attaching its
 * texture to that one framebuffer through BindTarget. All state sits in one GpuState behind a
 * recursive mutex, and GpuLock makes the context current for the calling thread, while scripted
 * failures, shader version, device loss and library path let tests steer the results that Record
 * logs.
 */
#include "platform/media/gpu.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

// With prototypes off, the headers give only the function pointer types, so no EGL or GL symbol is
// linked and every entry point comes from Load.
#define EGL_EGL_PROTOTYPES 0
#define GL_GLES_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include "platform/core/console.h"
#include "platform/core/record.h"

namespace plat {
namespace {

// Direct3DCreate loads each of these into Egl, and it fails if any one of them is null.
#define GPU_EGL_FUNCTIONS(X)                           \
  X(PFNEGLGETERRORPROC, eglGetError)                   \
  X(PFNEGLGETDISPLAYPROC, eglGetDisplay)               \
  X(PFNEGLINITIALIZEPROC, eglInitialize)               \
  X(PFNEGLTERMINATEPROC, eglTerminate)                 \
  X(PFNEGLQUERYSTRINGPROC, eglQueryString)             \
  X(PFNEGLBINDAPIPROC, eglBindAPI)                     \
  X(PFNEGLCHOOSECONFIGPROC, eglChooseConfig)           \
  X(PFNEGLCREATECONTEXTPROC, eglCreateContext)         \
  X(PFNEGLDESTROYCONTEXTPROC, eglDestroyContext)       \
  X(PFNEGLMAKECURRENTPROC, eglMakeCurrent)             \
  X(PFNEGLGETCURRENTCONTEXTPROC, eglGetCurrentContext) \
  X(PFNEGLRELEASETHREADPROC, eglReleaseThread)

// CreateDevice loads these once its new context is current, and it drops the context if any one is
// null.
#define GPU_GL_FUNCTIONS(X)                                      \
  X(PFNGLGETERRORPROC, glGetError)                               \
  X(PFNGLGETSTRINGPROC, glGetString)                             \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv)                         \
  X(PFNGLGENTEXTURESPROC, glGenTextures)                         \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                   \
  X(PFNGLBINDTEXTUREPROC, glBindTexture)                         \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                     \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                           \
  X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                     \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                     \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                         \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                 \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)           \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)   \
  X(PFNGLVIEWPORTPROC, glViewport)                               \
  X(PFNGLCLEARCOLORPROC, glClearColor)                           \
  X(PFNGLCLEARPROC, glClear)                                     \
  X(PFNGLREADPIXELSPROC, glReadPixels)                           \
  X(PFNGLENABLEPROC, glEnable)                                   \
  X(PFNGLDISABLEPROC, glDisable)                                 \
  X(PFNGLBLENDFUNCPROC, glBlendFunc)                             \
  X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                     \
  X(PFNGLCREATESHADERPROC, glCreateShader)                       \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                       \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                     \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                         \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)               \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                       \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                     \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                       \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                         \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)             \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                     \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)           \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                             \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                             \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                             \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)           \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                 \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                           \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                     \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                           \
  X(PFNGLBUFFERDATAPROC, glBufferData)                           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)         \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays)                           \
  X(PFNGLFINISHPROC, glFinish)

// CloseLibrary resets the whole table to these defaults, which forgets the handle and every
// pointer without closing the library.
struct Egl {
  void* library = nullptr;
  PFNEGLGETPROCADDRESSPROC eglGetProcAddress = nullptr;
#define GPU_DECLARE(type, name) type name = nullptr;
  GPU_EGL_FUNCTIONS(GPU_DECLARE)
  GPU_GL_FUNCTIONS(GPU_DECLARE)
#undef GPU_DECLARE
  GLenum(GL_APIENTRYP glGetGraphicsResetStatus)() = nullptr;  // OpenGL ES 3.2, when the driver has it
};

struct GpuState {
  Egl egl;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext context = EGL_NO_CONTEXT;
  // GpuGeneration returns this. It goes up whenever CreateDevice gets a context with every GL
  // function, even if the back buffer then fails.
  uint32_t generation = 0;
  // Made by CreateDevice. BindTarget uses it whenever the target asked for is 0.
  GLuint backBuffer = 0;
  int32_t backWidth = 0;
  int32_t backHeight = 0;
  // The only framebuffer object: each target texture is attached to it in turn.
  GLuint framebuffer = 0;
  // Made once by CreateVertexDeclaration and bound by DrawQuad for every quad.
  GLuint vertexArray = 0;
  // Refilled by DrawQuad with the four vertices of each quad.
  GLuint vertexBuffer = 0;
  GLuint renderTarget = 0;  // 0 until set
  // Every live texture this code created, with its width and height. A lookup here is how calls
  // tell their own textures from unknown names, and ReleaseDevice empties it along with the
  // context.
  std::map<GLuint, std::pair<int32_t, int32_t>> textureSizes;
  // Scripted behaviour.
  // call -> calls left up to the first failing one, and the failures then.
  std::map<std::string, std::pair<int32_t, int32_t>, std::less<>> failures;
  // 0 means GetDeviceCaps reports 30.
  int32_t shaderVersion = 0;
  int32_t lostAnswers = -1;  // -1: none scripted
  // Empty means libEGL.so.1.
  std::string library;
};

GpuState& State() {
  static GpuState state;
  return state;
}

// Recursive, because locked calls make other locked calls: CreateDevice calls CreateTexture and
// ReleaseDevice, and ResetGpu calls ReleaseDisplay.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

// Nesting depth of GpuLock on this thread. Only the outermost lock and unlock change the current
// context, so a nested call cannot unbind it midway through the outer one.
thread_local int t_lockDepth = 0;

// Counts down the scripted calls. With {2, 1}, the first call takes the pair to {1, 1} and passes,
// and the second takes it to {0, 0}, fails and erases the entry. With {2, 3}, the second, third
// and fourth calls fail. An nth of 1 or less fails the very next call.
bool Fails(std::string_view call) {
  auto& failures = State().failures;
  auto it = failures.find(call);
  if (it == failures.end()) return false;
  if (--it->second.first > 0) return false;
  if (--it->second.second <= 0) failures.erase(it);
  Record("GpuFailure", call);
  return true;
}

// Tries eglGetProcAddress first, then the library's own symbols, and leaves the slot null when
// neither has the name.
template <typename T>
void Load(T& slot, const char* name) {
  Egl& egl = State().egl;
  void* p = nullptr;
  if (egl.eglGetProcAddress != nullptr) p = reinterpret_cast<void*>(egl.eglGetProcAddress(name));
  if (p == nullptr) p = dlsym(egl.library, name);
  slot = reinterpret_cast<T>(p);
}

// Matches only whole space-separated names. Looking for "A_B" in "A_BC A_B", the first hit is
// followed by 'C' and is passed over, and the search resumes after it to find the second, which
// ends the string.
bool HasExtension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view all(list);
  size_t at = 0;
  while ((at = all.find(name, at)) != std::string_view::npos) {
    const size_t end = at + name.size();
    if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
    at = end;
  }
  return false;
}

// The library stays loaded once opened (drivers do not all unload
// cleanly); a later open of the same name takes the same handle.
void CloseLibrary() { State().egl = Egl{}; }

// Takes the surfaceless platform first, then the first enumerated device, then the default
// display. It calls eglGetProcAddress unchecked, which Direct3DCreate proves non-null before
// calling here.
EGLDisplay OpenDisplay() {
  Egl& egl = State().egl;
  // EGL_NO_DISPLAY asks for the client extensions, the ones that say which platforms
  // eglGetPlatformDisplayEXT can open.
  const char* client = egl.eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl.eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (platformDisplay != nullptr && HasExtension(client, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY) return d;
  }
  if (platformDisplay != nullptr && HasExtension(client, "EGL_EXT_platform_device")) {
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(egl.eglGetProcAddress("eglQueryDevicesEXT"));
    EGLDeviceEXT device = nullptr;
    EGLint count = 0;
    if (queryDevices != nullptr && queryDevices(1, &device, &count) && count > 0) {
      EGLDisplay d = platformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
      if (d != EGL_NO_DISPLAY) return d;
    }
  }
  return egl.eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Any value outside the cases gives GL_ONE.
GLenum BlendFactor(GpuBlendFactor f) {
  switch (f) {
    case GpuBlendFactor::ZERO:
      return GL_ZERO;
    case GpuBlendFactor::ONE:
      return GL_ONE;
    case GpuBlendFactor::SRC_COLOR:
      return GL_SRC_COLOR;
    case GpuBlendFactor::INV_SRC_COLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case GpuBlendFactor::SRC_ALPHA:
      return GL_SRC_ALPHA;
    case GpuBlendFactor::INV_SRC_ALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case GpuBlendFactor::INV_DEST_COLOR:
      return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

// Any value outside the cases gives GL_FUNC_ADD.
GLenum BlendOp(GpuBlendOp op) {
  switch (op) {
    case GpuBlendOp::ADD:
      return GL_FUNC_ADD;
    case GpuBlendOp::REV_SUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case GpuBlendOp::MIN:
      return GL_MIN;
    case GpuBlendOp::MAX:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

// Texture 0 stands for the back buffer. It returns false for a name not in textureSizes, which
// covers 0 when there is no back buffer, and for an incomplete framebuffer. On success the
// viewport covers the whole texture.
bool BindTarget(GLuint texture) {
  GpuState& s = State();
  Egl& gl = s.egl;
  if (texture == 0) texture = s.backBuffer;
  auto it = s.textureSizes.find(texture);
  if (it == s.textureSizes.end()) return false;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  gl.glViewport(0, 0, it->second.first, it->second.second);
  return true;
}

}  // namespace

// Locks before touching the depth, so the check and the eglMakeCurrent happen under the mutex.
GpuLock::GpuLock() {
  Lock().lock();
  GpuState& s = State();
  if (t_lockDepth++ == 0 && s.context != EGL_NO_CONTEXT) {
    s.egl.eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
  }
}

// Releases the context before unlocking, because an EGL context can be current on only one thread
// at a time, and the next thread's GpuLock must be able to take it.
GpuLock::~GpuLock() {
  GpuState& s = State();
  if (--t_lockDepth == 0 && s.context != EGL_NO_CONTEXT) {
    s.egl.eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  Lock().unlock();
}

// Returns 0 at once while a display is open, so repeated calls keep one display. Every call is
// recorded, even that one.
int32_t Direct3DCreate() {
  GpuLock lock;
  GpuState& s = State();
  Record("Direct3DCreate9", "32");
  if (s.display != EGL_NO_DISPLAY) return 0;
  if (Fails("Direct3DCreate9")) return -1;
  // A scripted library path opens in place of the system EGL.
  const std::string name = s.library.empty() ? "libEGL.so.1" : s.library;
  s.egl.library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (s.egl.library == nullptr) {
    WriteErrorLine(("vantir: " + name + " cannot be opened; no GPU device.").c_str());
    return -1;
  }
  // The table's other functions are looked up through this, so nothing goes on without it.
  s.egl.eglGetProcAddress = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(s.egl.library, "eglGetProcAddress"));
  if (s.egl.eglGetProcAddress == nullptr) {
    CloseLibrary();
    return -1;
  }
#define GPU_LOAD(type, name) Load(s.egl.name, #name);
  GPU_EGL_FUNCTIONS(GPU_LOAD)
#undef GPU_LOAD
#define GPU_CHECK(type, name) ok = ok && s.egl.name != nullptr;
  bool ok = true;
  GPU_EGL_FUNCTIONS(GPU_CHECK)
  if (!ok) {
    CloseLibrary();
    return -1;
  }
  s.display = OpenDisplay();
  EGLint major = 0;
  EGLint minor = 0;
  // Clears the display so a later Direct3DCreate starts again from the library.
  if (s.display == EGL_NO_DISPLAY || !s.egl.eglInitialize(s.display, &major, &minor)) {
    WriteErrorLine("vantir: no EGL display could be opened; no GPU device.");
    s.display = EGL_NO_DISPLAY;
    CloseLibrary();
    return -1;
  }
  // A surface type of 0 asks for configs that need no surface at all, since the context draws only
  // into textures.
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLint count = 0;
  // If binding the API or the first choice fails, or no config matches, the second choice below
  // drops the surface-type condition.
  if (!s.egl.eglBindAPI(EGL_OPENGL_ES_API) || !s.egl.eglChooseConfig(s.display, attributes, &s.config, 1, &count) ||
      count < 1) {
    // Some drivers list no config without a surface type: take any ES 3 one.
    const EGLint any[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    if (!s.egl.eglChooseConfig(s.display, any, &s.config, 1, &count) || count < 1) {
      WriteErrorLine("vantir: the EGL display has no OpenGL ES 3 configuration; no GPU device.");
      s.egl.eglTerminate(s.display);
      s.display = EGL_NO_DISPLAY;
      CloseLibrary();
      return -1;
    }
  }
  // Leaves s.config set for CreateDevice.
  return 0;
}

// Needs an open display. The back buffer is a texture of width by height, and behaviourFlags is
// only recorded.
int32_t CreateDevice(uint32_t behaviourFlags, int32_t width, int32_t height) {
  GpuLock lock;
  GpuState& s = State();
  char detail[64];
  std::snprintf(detail, sizeof detail, "0x%x %dx%d", behaviourFlags, width, height);
  Record("CreateDevice", detail);
  if (s.display == EGL_NO_DISPLAY || width <= 0 || height <= 0) return -1;
  if (Fails("CreateDevice")) return -1;
  // Releasing the old context first frees all of its textures, programs and buffers.
  if (s.context != EGL_NO_CONTEXT) ReleaseDevice();
  // An OpenGL ES 3.0 context, not tied to any surface.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  s.context = s.egl.eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, attributes);
  if (s.context == EGL_NO_CONTEXT) return -1;
  // The GpuLock above ran with no context, so it made nothing current, and this call has to do it.
  // The lock's destructor releases the context again.
  if (!s.egl.eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) {
    s.egl.eglDestroyContext(s.display, s.context);
    s.context = EGL_NO_CONTEXT;
    return -1;
  }
#define GPU_LOAD(type, name) Load(s.egl.name, #name);
  GPU_GL_FUNCTIONS(GPU_LOAD)
#undef GPU_LOAD
  bool ok = true;
  // GPU_CHECK is still the macro defined above for the EGL list.
  GPU_GL_FUNCTIONS(GPU_CHECK)
#undef GPU_CHECK
  Load(s.egl.glGetGraphicsResetStatus, "glGetGraphicsResetStatus");
  if (!ok) {
    s.egl.eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    s.egl.eglDestroyContext(s.display, s.context);
    s.context = EGL_NO_CONTEXT;
    return -1;
  }
  ++s.generation;
  Egl& gl = s.egl;
  gl.glGenFramebuffers(1, &s.framebuffer);
  gl.glGenBuffers(1, &s.vertexBuffer);
  // Alignment 1 keeps rows tightly packed for any width: a width-3 RGBA4 row is 6 bytes and is not
  // padded to 8.
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Blending stays on for the life of the context, and DrawQuad sets only the function and the
  // equation.
  gl.glEnable(GL_BLEND);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_CULL_FACE);
  gl.glDisable(GL_DITHER);
  s.backWidth = width;
  s.backHeight = height;
  // It goes through CreateTexture, so a script for "BackBuffer" can make CreateDevice fail here.
  s.backBuffer = CreateTexture(width, height, GpuFormat::BYTES_4, "BackBuffer");
  if (s.backBuffer == 0 || !BindTarget(0)) {
    ReleaseDevice();
    return -1;
  }
  s.renderTarget = 0;
  return 0;
}

// The output is zeroed first, so every failure leaves 0 in it.
int32_t GetBackBuffer(uint32_t* texture) {
  GpuLock lock;
  Record("GetBackBuffer", "");
  if (texture != nullptr) *texture = 0;
  if (State().backBuffer == 0 || Fails("GetBackBuffer")) return -1;
  if (texture != nullptr) *texture = State().backBuffer;
  return 0;
}

// Creates no GPU object. It only records the call and checks the device, the size and the script.
int32_t CreateOffscreenPlainSurface(int32_t width, int32_t height) {
  Record("CreateOffscreenPlainSurface", std::to_string(width) + "x" + std::to_string(height));
  if (!GpuDeviceExists() || width <= 0 || height <= 0 || Fails("CreateOffscreenPlainSurface")) return -1;
  return 0;
}

// Without a context, every field is 0. Otherwise one driver limit stands for both dimensions.
GpuCaps GetDeviceCaps() {
  GpuLock lock;
  GpuState& s = State();
  GpuCaps caps{0, 0, 0};
  if (s.context == EGL_NO_CONTEXT) return caps;
  GLint size = 0;
  s.egl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  caps.maxTextureWidth = caps.maxTextureHeight = size;
  caps.pixelShaderVersion = s.shaderVersion != 0 ? s.shaderVersion : 30;
  return caps;
}

std::string GpuRendererName() {
  GpuLock lock;
  GpuState& s = State();
  if (s.context == EGL_NO_CONTEXT) return "";
  const GLubyte* name = s.egl.glGetString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

uint32_t GpuGeneration() { return State().generation; }

namespace {
// Same order as Load, but it also copes with no library being open. GpuNative hands it out so
// other code can load GL functions of its own.
void* LookUpGlFunction(const char* name) {
  Egl& egl = State().egl;
  void* p = egl.eglGetProcAddress != nullptr ? reinterpret_cast<void*>(egl.eglGetProcAddress(name)) : nullptr;
  if (p == nullptr && egl.library != nullptr) p = dlsym(egl.library, name);
  return p;
}
}  // namespace

GpuNativeHandles GpuNative() {
  GpuState& s = State();
  if (s.context == EGL_NO_CONTEXT) return {nullptr, nullptr, nullptr};
  return {s.display, s.context, LookUpGlFunction};
}

bool GpuDeviceExists() { return State().context != EGL_NO_CONTEXT; }

// Scripted answers come first. With lostAnswers at 2, the calls give LOST, LOST, then NOT_RESET
// once, and after that the real checks run.
int32_t TestCooperativeLevel() {
  GpuLock lock;
  GpuState& s = State();
  if (s.lostAnswers > 0) {
    --s.lostAnswers;
    Record("TestCooperativeLevel", "DEVICELOST");
    return GPU_DEVICE_LOST;
  }
  if (s.lostAnswers == 0) {
    s.lostAnswers = -1;
    Record("TestCooperativeLevel", "DEVICENOTRESET");
    return GPU_DEVICE_NOT_RESET;
  }
  // Without a context, the device reads as needing a reset.
  if (s.context == EGL_NO_CONTEXT) return GPU_DEVICE_NOT_RESET;
  // Any status other than GL_NO_ERROR means the context was reset.
  if (s.egl.glGetGraphicsResetStatus != nullptr && s.egl.glGetGraphicsResetStatus() != GL_NO_ERROR) {
    Record("TestCooperativeLevel", "DEVICENOTRESET");
    return GPU_DEVICE_NOT_RESET;
  }
  return GPU_OK;
}

// Returns 0 on every failure. call is the name recorded and looked up in the failure script.
uint32_t CreateTexture(int32_t width, int32_t height, GpuFormat format, std::string_view call) {
  GpuLock lock;
  GpuState& s = State();
  Record(call, std::to_string(width) + "x" + std::to_string(height) + (format == GpuFormat::NIBBLES_4 ? " 16" : " 32"));
  if (s.context == EGL_NO_CONTEXT || width <= 0 || height <= 0 || Fails(call)) return 0;
  Egl& gl = s.egl;
  GLuint texture = 0;
  gl.glGenTextures(1, &texture);
  if (texture == 0) return 0;
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  // Nearest filtering and a single mip level make the texture complete with no mipmaps.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Clears any errors already pending, so the check after glTexImage2D sees only that call's
  // errors.
  while (gl.glGetError() != GL_NO_ERROR) {
  }
  // NIBBLES_4 takes 16 bits a pixel as four 4-bit channels, and every other format takes 8 bits a
  // channel.
  if (format == GpuFormat::NIBBLES_4) {
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, nullptr);
  } else {
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  if (gl.glGetError() != GL_NO_ERROR) {
    gl.glDeleteTextures(1, &texture);
    return 0;
  }
  s.textureSizes[texture] = {width, height};
  return texture;
}

// Replaces the whole texture. The width and height must equal those it was created with.
int32_t UpdateSurface(uint32_t texture, int32_t width, int32_t height, GpuFormat format, const void* pixels) {
  GpuLock lock;
  GpuState& s = State();
  Record("UpdateSurface", std::to_string(width) + "x" + std::to_string(height));
  auto it = s.textureSizes.find(texture);
  if (it == s.textureSizes.end() || pixels == nullptr || width != it->second.first || height != it->second.second ||
      Fails("UpdateSurface")) {
    return -1;
  }
  Egl& gl = s.egl;
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  if (format == GpuFormat::NIBBLES_4) {
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, pixels);
  } else {
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  return gl.glGetError() == GL_NO_ERROR ? 0 : -1;
}

// Names not in textureSizes are ignored. A released render target falls back to the back buffer.
void ReleaseTexture(uint32_t texture) {
  GpuLock lock;
  GpuState& s = State();
  auto it = s.textureSizes.find(texture);
  if (it == s.textureSizes.end()) return;
  s.textureSizes.erase(it);
  if (s.renderTarget == texture) s.renderTarget = 0;
  s.egl.glDeleteTextures(1, &texture);
}

// Makes one vertex array, shared by every draw. Later calls reuse it and return 0.
int32_t CreateVertexDeclaration() {
  GpuLock lock;
  GpuState& s = State();
  Record("CreateVertexDeclaration", "");
  if (s.context == EGL_NO_CONTEXT || Fails("CreateVertexDeclaration")) return -1;
  if (s.vertexArray == 0) s.egl.glGenVertexArrays(1, &s.vertexArray);
  return s.vertexArray != 0 ? 0 : -1;
}

// Returns 0 on a scripted failure, a failed compile or a failed link, and writes the driver's log
// line for each compile or link that fails. The shaders are deleted in every case, and a linked
// program is left in use.
uint32_t CreateProgram(const char* vertexSource, const char* fragmentSource, std::string_view call) {
  GpuLock lock;
  GpuState& s = State();
  if (s.context == EGL_NO_CONTEXT || Fails(call)) return 0;
  Egl& gl = s.egl;
  auto compile = [&gl](GLenum kind, const char* source) -> GLuint {
    GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      char message[1024] = {};
      gl.glGetShaderInfoLog(shader, sizeof message, nullptr, message);
      WriteErrorLine((std::string("vantir: shader: ") + message).c_str());
      gl.glDeleteShader(shader);
      return 0;
    }
    return shader;
  };
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  GLuint program = 0;
  if (vs != 0 && fs != 0) {
    program = gl.glCreateProgram();
    gl.glAttachShader(program, vs);
    gl.glAttachShader(program, fs);
    gl.glLinkProgram(program);
    GLint ok = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
      char message[1024] = {};
      gl.glGetProgramInfoLog(program, sizeof message, nullptr, message);
      WriteErrorLine((std::string("vantir: program: ") + message).c_str());
      gl.glDeleteProgram(program);
      program = 0;
    }
  }
  if (vs != 0) gl.glDeleteShader(vs);
  if (fs != 0) gl.glDeleteShader(fs);
  if (program != 0) {
    gl.glUseProgram(program);
    // Sampler i reads texture unit i, matching DrawQuad, which binds textures[i] to unit i.
    const char* samplers[] = {"u_tex0", "u_tex1", "u_tex2"};
    for (int i = 0; i < 3; ++i) {
      const GLint at = gl.glGetUniformLocation(program, samplers[i]);
      if (at >= 0) gl.glUniform1i(at, i);
    }
  }
  return program;
}

void ReleaseProgram(uint32_t program) {
  GpuLock lock;
  GpuState& s = State();
  if (s.context == EGL_NO_CONTEXT || program == 0) return;
  s.egl.glDeleteProgram(program);
}

// 0 selects the back buffer. The target changes only if binding succeeds.
int32_t SetRenderTarget(uint32_t texture) {
  GpuLock lock;
  GpuState& s = State();
  if (s.context == EGL_NO_CONTEXT || !BindTarget(texture)) return -1;
  s.renderTarget = texture;
  return 0;
}

// Clears the current target, and draws nothing when that target cannot be bound.
void Clear(uint32_t colour) {
  GpuLock lock;
  GpuState& s = State();
  if (s.context == EGL_NO_CONTEXT || !BindTarget(s.renderTarget)) return;
  // Takes one byte of colour and scales it into 0 to 1.
  auto c = [colour](int shift) { return static_cast<float>((colour >> shift) & 0xff) / 255.0f; };
  // The value's bytes in memory order: first byte = the lowest.
  s.egl.glClearColor(c(0), c(8), c(16), c(24));
  s.egl.glClear(GL_COLOR_BUFFER_BIT);
}

// Draws one quad into the current target, and returns -1 on any failure.
int32_t DrawQuad(const GpuQuad& quad) {
  GpuLock lock;
  GpuState& s = State();
  Record("DrawPrimitiveUP", "");
  if (s.context == EGL_NO_CONTEXT || quad.program == 0 || quad.vertices == nullptr || Fails("DrawPrimitiveUP")) {
    return -1;
  }
  if (!BindTarget(s.renderTarget)) return -1;
  Egl& gl = s.egl;
  gl.glUseProgram(quad.program);
  // A program that has u_viewport gets the target's width and height in pixels.
  const GLint viewport = gl.glGetUniformLocation(quad.program, "u_viewport");
  const GLuint target = s.renderTarget != 0 ? s.renderTarget : s.backBuffer;
  // BindTarget has just succeeded, so the target is in the map.
  const auto size = s.textureSizes[target];
  if (viewport >= 0) gl.glUniform2f(viewport, static_cast<float>(size.first), static_cast<float>(size.second));
  for (const GpuUniform& u : quad.uniforms) {
    if (u.name == nullptr) continue;
    const GLint at = gl.glGetUniformLocation(quad.program, u.name);
    if (at >= 0) gl.glUniform1f(at, u.value);
  }
  const GLint magFilter = quad.magFilter != 0 ? GL_LINEAR : GL_NEAREST;
  const GLint minFilter = quad.minFilter != 0 ? GL_LINEAR : GL_NEAREST;
  for (int i = 0; i < 3; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    const GLuint t = quad.textures[i];
    // An unknown texture stops the draw after the earlier units have already been rebound.
    if (t != 0 && s.textureSizes.count(t) == 0) return -1;
    gl.glBindTexture(GL_TEXTURE_2D, t);
    if (t != 0) {
      gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
      gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    }
  }
  gl.glBlendFunc(BlendFactor(quad.blend.src), BlendFactor(quad.blend.dst));
  gl.glBlendEquation(BlendOp(quad.blend.op));
  gl.glBindVertexArray(s.vertexArray);
  gl.glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
  // Four vertices of stride bytes each.
  gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad.stride) * 4, quad.vertices, GL_STREAM_DRAW);
  gl.glEnableVertexAttribArray(0);
  gl.glEnableVertexAttribArray(1);
  gl.glEnableVertexAttribArray(2);
  // Each vertex holds four floats of position at 0, four normalized colour bytes at 16 and two
  // floats of texture coordinates at 20, so the stride must be at least 28.
  gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, quad.stride, reinterpret_cast<const void*>(0));
  gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, quad.stride, reinterpret_cast<const void*>(16));
  gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, quad.stride, reinterpret_cast<const void*>(20));
  // Four strip vertices make two triangles that cover the quad.
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  return gl.glGetError() == GL_NO_ERROR ? 0 : -1;
}

// Reads width by height RGBA bytes, 4 a pixel and rows from the bottom, out of the texture (0 for
// the back buffer) into dst, which must hold width*height*4 bytes. The size may not pass the
// texture's size. Afterwards the current render target is bound again.
int32_t GetRenderTargetData(uint32_t texture, uint8_t* dst, int32_t width, int32_t height) {
  GpuLock lock;
  GpuState& s = State();
  Record("GetRenderTargetData", std::to_string(width) + "x" + std::to_string(height));
  if (s.context == EGL_NO_CONTEXT || dst == nullptr || !BindTarget(texture)) return -1;
  const GLuint t = texture != 0 ? texture : s.backBuffer;
  const auto size = s.textureSizes[t];
  if (width <= 0 || height <= 0 || width > size.first || height > size.second) return -1;
  s.egl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, dst);
  const bool ok = s.egl.glGetError() == GL_NO_ERROR;
  BindTarget(s.renderTarget);
  return ok ? 0 : -1;
}

// Does nothing without a context, and keeps the display so CreateDevice can run again.
void ReleaseDevice() {
  GpuLock lock;
  GpuState& s = State();
  if (s.context == EGL_NO_CONTEXT) return;
  Record("ReleaseDevice", "");
  s.egl.eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  // Destroying the context frees every texture, buffer and program on it.
  s.egl.eglDestroyContext(s.display, s.context);
  s.context = EGL_NO_CONTEXT;
  s.textureSizes.clear();
  // Only names are cleared here: destroying the context already freed the objects.
  s.backBuffer = s.framebuffer = s.vertexArray = s.vertexBuffer = 0;
  s.renderTarget = 0;
  s.backWidth = s.backHeight = 0;
}

// The device goes first, then the display. The library is dropped last, so the next Direct3DCreate
// opens it again.
void ReleaseDisplay() {
  GpuLock lock;
  GpuState& s = State();
  ReleaseDevice();
  if (s.display == EGL_NO_DISPLAY) return;
  Record("ReleaseDisplay", "");
  s.egl.eglTerminate(s.display);
  s.egl.eglReleaseThread();
  s.display = EGL_NO_DISPLAY;
  CloseLibrary();
}

// For calls that do no GPU work: records the call and tells whether the script lets it succeed.
bool GpuCallSucceeds(std::string_view call) {
  GpuLock lock;
  Record(call, "");
  return !Fails(call);
}

// Replaces any earlier script for the same call.
void ScriptGpuFailure(std::string_view call, int32_t nth, int32_t count) {
  GpuLock lock;
  State().failures[std::string(call)] = {nth, count};
}

void ScriptGpuShaderVersion(int32_t version) {
  GpuLock lock;
  State().shaderVersion = version;
}

// 0 gives a single NOT_RESET answer, and -1 scripts nothing.
void ScriptGpuDeviceLost(int32_t times) {
  GpuLock lock;
  State().lostAnswers = times;
}

// Takes effect at the next Direct3DCreate that finds no display open.
void ScriptGpuLibrary(std::string_view path) {
  GpuLock lock;
  State().library = std::string(path);
}

// Closes the device and the display as well as clearing every script.
void ResetGpu() {
  GpuLock lock;
  ReleaseDisplay();
  GpuState& s = State();
  s.failures.clear();
  s.shaderVersion = 0;
  s.lostAnswers = -1;
  s.library.clear();
}

}  // namespace plat
