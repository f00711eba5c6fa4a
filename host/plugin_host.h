// The editor's side of the plug-in contract, as the reference host kpxhost plays it.
//
// A LoadedPlugin is one plug-in module loaded the way the editor loads it: the module is mapped,
// its AutoRegister export is called once, and every call it makes to the host's six registration
// entry points is recorded in order. Destroying the LoadedPlugin unloads the module; the
// recorded hook addresses are valid only while it lives.
//
// While the host is inside a module (its load, AutoRegister, a hook called through the Call*Hook
// functions, its unload) the platform's crash report names that plug-in: a crash there writes
// one line "kpxhost: error: PATH: the plug-in crashed" and ends the process with status 2.
//
// The Call*Hook functions make one hook call the way the editor does: 16-bit content and 8-bit
// texts are passed NUL-terminated, every host buffer is a fresh KPX_HOST_BUFFER_CAPACITY-byte
// buffer holding the empty text unless the caller fills it, and whatever the hook hands back
// through the callbacks is copied before the callback returns.
//
// Everything here runs on one thread. The registration entry points record into the plug-in that
// is being loaded; registrations made at any other time are ignored.
#ifndef KPX_HOST_PLUGIN_HOST_H_
#define KPX_HOST_PLUGIN_HOST_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/host_binding.h"
#include "common/host_contract.h"
#include "common/platform.h"

namespace kpx::host {

// One call of a registration entry point, as the host recorded it. Texts are copied; a null
// text is recorded as the empty text. Hooks that the entry does not take stay null.
struct RecordedRegistration {
  HostEntry entry = HostEntry::kRegisterEditPlugin;
  std::string kind;       // RegisterInclusion: "tree" or "check"
  std::string tag;        // RegisterValidatePlugin, RegisterInclusion, RegisterParseAssemblePlugins
  std::string attribute;  // RegisterValidatePlugin
  TInclusionHook inclusion_hook = nullptr;  // RegisterInclusion (TTreeHook or TCheckHook)
  TAttributeHook attribute_hook = nullptr;  // RegisterValidatePlugin
  TParseHook parse_hook = nullptr;          // RegisterParseAssemblePlugins
  TAssembleHook assemble_hook = nullptr;    // RegisterParseAssemblePlugins

  TTreeHook tree_hook() const { return reinterpret_cast<TTreeHook>(inclusion_hook); }
  TCheckHook check_hook() const { return reinterpret_cast<TCheckHook>(inclusion_hook); }
};

// The exported name of an entry point ("RegisterInclusion", ...).
std::string_view EntryName(HostEntry entry);

// Tag names, attribute names and inclusion kinds match as the editor matches tag names: equal
// after folding the ASCII letters A-Z onto a-z; every other byte must be equal.
bool SameTagName(std::string_view a, std::string_view b);

// One loaded plug-in module. Move-only; the destructor unloads the module.
class LoadedPlugin {
 public:
  // Loads the module at `path`, calls its AutoRegister once and records the registrations.
  // On failure returns null and sets `error` to the reason, without the path (for example
  // "not a loadable module: ..." or "has no AutoRegister export"); nothing stays loaded then.
  static std::unique_ptr<LoadedPlugin> Load(const std::string& path, std::string* error);

  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  // The path as it was given to Load.
  const std::string& path() const { return path_; }
  // The registrations in the order in which the module made them.
  std::span<const RecordedRegistration> registrations() const { return registrations_; }
  // What was wrong with them, one text per faulty registration (a null hook address). Such a
  // registration stays in the list but is never found, so its hook is never called.
  std::span<const std::string> registration_errors() const { return registration_errors_; }

  // The first registration that serves a tag, or null. Kind is "tree" or "check". A
  // registration with a null hook address serves nothing.
  const RecordedRegistration* FindInclusion(std::string_view kind, std::string_view tag) const;
  const RecordedRegistration* FindValidate(std::string_view tag, std::string_view attribute) const;
  const RecordedRegistration* FindParseAssemble(std::string_view tag) const;

 private:
  LoadedPlugin(std::string path, platform::ModuleHandle module);

  std::string path_;
  platform::ModuleHandle module_;
  std::vector<RecordedRegistration> registrations_;
  std::vector<std::string> registration_errors_;
  std::string crash_note_;  // the line the crash report writes while the host is inside it
};

// A plug-in file that could not be loaded, and why.
struct LoadFailure {
  std::string path;
  std::string reason;
};

// The result of loading several plug-ins: those that loaded, in order, and the failures.
struct PluginSet {
  std::vector<std::unique_ptr<LoadedPlugin>> plugins;
  std::vector<LoadFailure> failures;
};

// The folder where kpxhost looks for plug-ins when no --plugins DIR is given: KPX_PLUGINS, the
// folder of the running executable, or ../lib/kpx beside it (plugin_folder.h).
std::string DefaultPluginFolder();

// The *.kpx files of a folder (extension matched ignoring ASCII case), sorted by file name.
std::vector<std::string> PluginFilesIn(const std::string& folder);

// Loads every path in order: a folder stands for its *.kpx files, anything else is a plug-in
// file. A failure is recorded and the others still load. A plug-in that loads with faulty
// registrations is kept and also recorded as a failure, once, with all of them in one reason. A
// folder without any *.kpx file, or a path that does not exist, is a failure too.
PluginSet LoadPlugins(const std::vector<std::string>& paths);

// Resolves the PLUGIN argument of a command: an existing file as given, otherwise a bare file
// name looked up in `folder`. Returns the argument unchanged when neither exists, so that
// loading it reports the missing file.
std::string ResolvePluginPath(const std::string& name, const std::string& folder);

// ---- Hook calls ----

// One item that a tree hook handed to the item callback. A null Label or Language pointer is
// recorded as nullopt.
struct TreeItemRecord {
  std::optional<std::u16string> label;
  int32_t start = 0;
  int32_t end = 0;
  std::optional<std::string> language;
};

// Calls a tree hook. With `stop_after` N > 0 the item callback answers true for the first N-1
// items and false from the N-th on; with 0 it always answers true. Every item that reached the
// callback is returned (a null item pointer is passed over).
std::vector<TreeItemRecord> CallTreeHook(TTreeHook hook, const char* tag_text,
                                         const char16_t* content, int stop_after = 0);

// One item as a tree hook hands it to the item callback; its pointers are the hook's and hold
// only during the call that receives them (null when the hook gave none).
struct TreeItemView {
  const char16_t* label = nullptr;
  int32_t start = 0;
  int32_t end = 0;
  const char* language = nullptr;
};

// The caller's item callback, referred to where it stands: a std::function made from a lambda
// that captures more than two references allocates, once per hook call, and a block's call is
// short. Holds for as long as the callable it refers to.
class TreeItemFunction {
 public:
  template <typename Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, TreeItemFunction>)
      TreeItemFunction(Callable&& callable)  // NOLINT: implicit, like std::function
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* object, const TreeItemView& item) -> bool {
          return (*static_cast<std::remove_reference_t<Callable>*>(object))(item);
        }) {}

  bool operator()(const TreeItemView& item) const { return call_(object_, item); }

 private:
  void* object_;
  bool (*call_)(void* object, const TreeItemView& item);
};

// Calls a tree hook and hands each item to `each` as the hook reports it (a null item pointer is
// passed over); the callback answers the hook what `each` answers, false to stop. Nothing is
// kept: a caller that wants the items of a big block without holding them twice converts them
// in `each`.
void CallTreeHookEach(TTreeHook hook, const char* tag_text, const char16_t* content,
                      TreeItemFunction each);

// One problem report that a check hook handed to the host callback. `symbol` is the position
// that Symbol points at: (Symbol - content address) / 2.
struct CheckItemRecord {
  int64_t symbol = 0;
  int32_t start = 0;
  int32_t end = 0;
  uint8_t kind = 0;
  std::optional<std::string> message;
};

// Calls a check hook; returns every report in the order received.
std::vector<CheckItemRecord> CallCheckHook(TCheckHook hook, const char* tag_text,
                                           const char16_t* content);

// A fresh host buffer of exactly KPX_HOST_BUFFER_CAPACITY bytes holding the empty text.
class HostBuffer {
 public:
  HostBuffer();
  // Puts a text and its NUL at the start. False (and the buffer unchanged) when they do not fit.
  bool Fill(std::string_view text);
  char* data() { return bytes_.data(); }
  // The text up to the first NUL; nullopt when no NUL is left inside the capacity.
  std::optional<std::string> Text() const;

 private:
  std::vector<char> bytes_;
};

// What a hook call that writes a host buffer gives back. When the hook left its buffer without
// a NUL, `error` says so and the texts are empty.
struct ValidateResult {
  bool result = false;
  std::string tag;                   // the tag text buffer after the call
  std::optional<std::string> reply;  // the reply text, nullopt when the pointer is null
  std::optional<std::string> error;
};
struct ParseResult {
  bool result = false;
  std::string fields;  // the field text buffer after the call
  std::optional<std::string> error;
};
struct AssembleResult {
  std::string text;  // the declaration buffer after the call
  std::optional<std::string> error;
};

// Calls an attribute (validate) hook with `tag_text` in the tag text buffer. The reply pointer
// starts null. A tag text that does not fit the buffer with its NUL is an error, and the hook is
// not called.
ValidateResult CallValidateHook(TAttributeHook hook, const char* attribute, const char* value,
                                std::string_view tag_text);
// Calls a parse hook with an empty field text buffer; the third argument is null.
ParseResult CallParseHook(TParseHook hook, const char* declaration);
// Calls an assemble hook with an empty declaration buffer.
AssembleResult CallAssembleHook(TAssembleHook hook, const char* tag_name, const char* fields);

// ---- Recording (used by the exported entry points) ----

// Records one registration into the plug-in being loaded; ignored when no load is under way.
void RecordRegistration(RecordedRegistration registration);
// Called with true when the recording of a registration begins and with false when it ends; a
// recording that began and never ended (it ran out of memory) makes the load fail with
// std::bad_alloc once the module's AutoRegister has returned, in the host's own frames.
void MarkRecordingIncomplete(bool incomplete);

}  // namespace kpx::host

#endif  // KPX_HOST_PLUGIN_HOST_H_
