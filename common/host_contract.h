// The contract between the host editor and its plug-in modules.
//
// Both the host (the editor, or our reference host kpxhost) and every plug-in module include
// this one header, so the compiler checks each side against the same prototypes.
//
// Conventions at the boundary:
// - 8-bit texts (`const char*`) are NUL-terminated and in the system's ANSI code page
//   (Windows-1252 on the platforms we build for). 16-bit texts (`const char16_t*`) are
//   NUL-terminated sequences of UTF-16 code units.
// - A null pointer passed for an input text counts as the empty text.
// - Booleans are one byte (`KpxBool`): zero is false, anything else true.
// - Records and texts handed to a host callback belong to the caller and are valid only while
//   that callback runs; the host copies what it keeps.
// - Registered texts and hook addresses stay valid while the module is loaded.
// - Every hook is called on the host's thread, one call at a time, never after unload.
// - Host buffers that a hook writes into hold KPX_HOST_BUFFER_CAPACITY bytes, the terminating
//   NUL included. A hook never writes past that; a result that would not fit is not written.
// - Nothing crosses this boundary as an exception. Every function a module exports (each hook,
//   AutoRegister, the load and unload steps) contains whatever is thrown inside it, an
//   allocation failure included: a hook that fails part way returns as if its content ended
//   there. The items it already reported stay reported, a host buffer holds either its complete
//   new text or what it held before, an attribute hook still answers true and a parse hook
//   false. A load that fails leaves the module loaded with what it could register.
// - Host callbacks must not throw. Where the modules share the host's C++ runtime (POSIX), a
//   hook contains such an exception too and releases what it holds; on Windows each module has
//   its own static runtime, an exception thrown in the host cannot be unwound through the
//   module's frames, and the process ends.
#ifndef KPX_COMMON_HOST_CONTRACT_H_
#define KPX_COMMON_HOST_CONTRACT_H_

#include <cstddef>
#include <cstdint>

// Calling convention of every function that crosses the boundary: stdcall on 32-bit Windows,
// the platform's default everywhere else.
#ifndef KPX_CALL
#if defined(_WIN32) && !defined(_WIN64)
#define KPX_CALL __stdcall
#else
#define KPX_CALL
#endif
#endif

// Marks the one export of a plug-in module. On Windows the .def file names the export; on POSIX
// the symbol must be visible (a linker version script hides everything else).
#ifndef KPX_MODULE_EXPORT
#if defined(_WIN32)
#define KPX_MODULE_EXPORT
#else
#define KPX_MODULE_EXPORT __attribute__((visibility("default")))
#endif
#endif

extern "C" {

typedef uint8_t KpxBool;

// Capacity of every host buffer a hook writes into (tag text, field text, declaration text),
// in bytes, the terminating NUL included.
#define KPX_HOST_BUFFER_CAPACITY 65536

// One entry of the document tree, handed to the host's item callback by the script scanners.
typedef struct TTreeItem {
  const char16_t* Label;  // the entry the tree shows (16-bit)
  int32_t Start;          // 0-based position where the definition begins
  int32_t End;            // 0-based position where it ends
  const char* Language;   // language label (8-bit); never null
} TTreeItem;

// One problem report, handed to the host's check callback.
typedef struct TCheckItem {
  const char16_t* Symbol;  // address of the reported character inside the content
  int32_t StartPos;        // its 0-based position in 16-bit characters
  int32_t EndPos;          // StartPos + 1
  uint8_t Kind;            // 1: a warning
  uint8_t Reserved[3];     // carry no value
  const char* Message;     // message text (8-bit)
} TCheckItem;

// Host callbacks. The tree hook's item callback answers nonzero to go on and zero to stop the
// scan at once; the check callback's answer is not read.
typedef KpxBool(KPX_CALL* TTreeItemCallback)(const TTreeItem* item, void* user_data);
typedef KpxBool(KPX_CALL* TCheckItemCallback)(const TCheckItem* item, void* user_data);

// Hooks.
// Tree hook (inclusion kind "tree"): tag text, element content, item callback, user data.
typedef void(KPX_CALL* TTreeHook)(const char* tag_text, const char16_t* content,
                                  TTreeItemCallback callback, void* user_data);
// Check hook (inclusion kind "check"): tag text, element content, host callback, user data.
typedef void(KPX_CALL* TCheckHook)(const char* tag_text, const char16_t* content,
                                   TCheckItemCallback callback, void* user_data);
// Attribute (validate) hook: attribute name, new value, tag text buffer (read, then
// overwritten), address of a reply text pointer. Answers true.
typedef KpxBool(KPX_CALL* TAttributeHook)(const char* attribute_name, const char* new_value,
                                          char* tag_text_buffer, const char** reply);
// Parse hook: declaration text, field text buffer, an argument the hook does not read.
typedef KpxBool(KPX_CALL* TParseHook)(const char* declaration, char* field_buffer, void* unused);
// Assemble hook: tag name, field text, declaration buffer.
typedef void(KPX_CALL* TAssembleHook)(const char* tag_name, const char* field_text,
                                      char* declaration_buffer);

// An inclusion hook travels through RegisterInclusion as this generic function pointer; the
// inclusion kind says which of TTreeHook ("tree") and TCheckHook ("check") it really is.
typedef void(KPX_CALL* TInclusionHook)(void);

// The six registration entry points that the host executable exports by name. The modules
// never read a result. The three "nobody" entries are looked up but never called; their
// arguments are not part of the contract.
typedef void(KPX_CALL* TRegisterEditPlugin)(void);
typedef void(KPX_CALL* TRegisterValidatePlugin)(const char* tag_name, const char* attribute_name,
                                                TAttributeHook hook);
typedef void(KPX_CALL* TRegisterTypeEditPlugin)(void);
typedef void(KPX_CALL* TRegisterTypeValidatePlugin)(void);
typedef void(KPX_CALL* TRegisterInclusion)(const char* kind, const char* tag_name,
                                           TInclusionHook hook);
typedef void(KPX_CALL* TRegisterParseAssemblePlugins)(const char* tag_name, TParseHook parse,
                                                      TAssembleHook assemble);

// The one export of every plug-in module. The host calls it once after loading the module.
typedef void(KPX_CALL* TAutoRegister)(void);
KPX_MODULE_EXPORT void KPX_CALL AutoRegister(void);

}  // extern "C"

// The host editor is a 32-bit program; pin the layouts it reads.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(TTreeItem) == 16, "TTreeItem is 16 bytes");
static_assert(offsetof(TTreeItem, Label) == 0, "TTreeItem.Label at 0");
static_assert(offsetof(TTreeItem, Start) == 4, "TTreeItem.Start at 4");
static_assert(offsetof(TTreeItem, End) == 8, "TTreeItem.End at 8");
static_assert(offsetof(TTreeItem, Language) == 12, "TTreeItem.Language at 12");
static_assert(sizeof(TCheckItem) == 20, "TCheckItem is 20 bytes");
static_assert(offsetof(TCheckItem, Symbol) == 0, "TCheckItem.Symbol at 0");
static_assert(offsetof(TCheckItem, StartPos) == 4, "TCheckItem.StartPos at 4");
static_assert(offsetof(TCheckItem, EndPos) == 8, "TCheckItem.EndPos at 8");
static_assert(offsetof(TCheckItem, Kind) == 12, "TCheckItem.Kind at 12");
static_assert(offsetof(TCheckItem, Message) == 16, "TCheckItem.Message at 16");
#endif

#endif  // KPX_COMMON_HOST_CONTRACT_H_
