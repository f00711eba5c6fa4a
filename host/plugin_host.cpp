/*
 * Loads plug-in modules, records what each one registers, and calls their hooks with results
 * copied into host-owned records. LoadedPlugin::Load points a global recording list at a local
 * vector, runs the module's AutoRegister, and keeps the recorded entries, which the Find methods
 * then search. Around calls into a module a crash note is set; the global table of hook owners
 * maps a bare hook address back to the note of its plug-in. The recording list, the unfinished
 * count and the owner table are plain globals without locks, so loads must not run at the same
 * time.
 */
#include "host/plugin_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "common/platform_host.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;

// The registrations of the plug-in being loaded; null outside a load.
std::vector<RecordedRegistration>* g_recording = nullptr;
// Recordings begun and not finished during the current load (see MarkRecordingIncomplete).
int g_recordings_unfinished = 0;

constexpr int kCrashExitStatus = 2;

// The crash note of each registered hook's plug-in, so that a hook call names its module.
struct HookOwner {
  const void* hook;
  // Points into the plug-in's own crash_note_ and is no copy; ~LoadedPlugin removes the entry
  // before that string goes away.
  const char* note;
};
std::vector<HookOwner> g_hook_owners;

// Gives the note of the first owner with this address, or null for a hook that no loaded plug-in
// registered.
const char* NoteOf(const void* hook) {
  for (const HookOwner& owner : g_hook_owners) {
    if (owner.hook == hook) return owner.note;
  }
  return nullptr;
}

// Sets the crash note for the length of a call into a module.
class InsideModule {
 public:
  // The previous note is kept and put back by the destructor, so scopes can nest: a hook call made
  // inside another restores the outer note when it ends.
  explicit InsideModule(const char* note) : previous_(platform::SetCrashNote(note)) {}
  // Takes a hook's function pointer and looks its note up. A const char* argument still picks the
  // constructor above, because a plain function wins over a template that matches equally well.
  template <typename Hook>
  explicit InsideModule(Hook* hook) : InsideModule(NoteOf(reinterpret_cast<const void*>(hook))) {}
  ~InsideModule() { platform::SetCrashNote(previous_); }
  InsideModule(const InsideModule&) = delete;
  InsideModule& operator=(const InsideModule&) = delete;

 private:
  const char* previous_;
};

std::string CrashNote(const std::string& path) {
  return "kpxhost: error: " + path + ": the plug-in crashed\n";
}

// The hook addresses a registration carries.
std::vector<const void*> HooksOf(const RecordedRegistration& r) {
  // Hooks that the registration does not carry come out as null entries, which the caller has to
  // skip.
  return {reinterpret_cast<const void*>(r.inclusion_hook),
          reinterpret_cast<const void*>(r.attribute_hook),
          reinterpret_cast<const void*>(r.parse_hook),
          reinterpret_cast<const void*>(r.assemble_hook)};
}

// Whether every hook that the registration's entry point takes is there.
bool HasItsHooks(const RecordedRegistration& r) {
  // A parse and assemble registration needs both hooks; one alone counts as missing. The three
  // entry points at the end have no hook to check and pass.
  switch (r.entry) {
    case HostEntry::kRegisterInclusion:
      return r.inclusion_hook != nullptr;
    case HostEntry::kRegisterValidatePlugin:
      return r.attribute_hook != nullptr;
    case HostEntry::kRegisterParseAssemblePlugins:
      return r.parse_hook != nullptr && r.assemble_hook != nullptr;
    case HostEntry::kRegisterEditPlugin:
    case HostEntry::kRegisterTypeEditPlugin:
    case HostEntry::kRegisterTypeValidatePlugin:
      break;
  }
  return true;
}

// Points the entry points at one plug-in's list for the length of its load.
class RecordingScope {
 public:
  explicit RecordingScope(std::vector<RecordedRegistration>* target) { g_recording = target; }
  ~RecordingScope() { g_recording = nullptr; }
  RecordingScope(const RecordingScope&) = delete;
  RecordingScope& operator=(const RecordingScope&) = delete;
};

// Unloads a module unless released; keeps a failed load from leaving anything mapped.
class ModuleOwner {
 public:
  explicit ModuleOwner(platform::ModuleHandle module) : module_(module) {}
  ~ModuleOwner() { platform::FreeModule(module_); }
  ModuleOwner(const ModuleOwner&) = delete;
  ModuleOwner& operator=(const ModuleOwner&) = delete;
  platform::ModuleHandle get() const { return module_; }
  // Leaves null behind, so the module handed on is no longer this object's to unload.
  platform::ModuleHandle release() { return std::exchange(module_, nullptr); }

 private:
  platform::ModuleHandle module_;
};

// Folds by byte value and ignores the locale: 'K' (75) becomes 'k' (107), while bytes outside A to
// Z, including those of UTF-8 sequences, stay as they are.
constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The loader's message often repeats the path it was given; the caller names the file already.
std::string WithoutPathPrefix(std::string message, const std::string& path) {
  // Both spellings are tried: for the path "a.kpx", the message "./a.kpx: cannot open" becomes
  // "cannot open". A prefix counts only at the very start of the message.
  for (const std::string& prefix : {path + ": ", "./" + path + ": "}) {
    if (message.rfind(prefix, 0) == 0) return message.substr(prefix.size());
  }
  return message;
}

// The text a hook left in a host buffer; a buffer without a NUL is reported through `error`.
std::optional<std::string> BufferText(const HostBuffer& buffer, const char* name,
                                      std::optional<std::string>* error) {
  std::optional<std::string> text = buffer.Text();
  // Callers turn the missing text into an empty string, so this error is what tells an
  // unterminated buffer from one the hook left empty.
  if (!text) *error = std::string("the hook left the ") + name + " without a terminating NUL";
  return text;
}

struct TreeCollector {
  TreeItemFunction each;
};

KpxBool KPX_CALL OnTreeItem(const TTreeItem* item, void* user_data) {
  const auto* collector = static_cast<const TreeCollector*>(user_data);
  // A null item is skipped and the hook is told to go on.
  if (item == nullptr) return 1;
  return collector->each({item->Label, item->Start, item->End, item->Language}) ? 1 : 0;
}

struct CheckCollector {
  std::vector<CheckItemRecord> items;
  const char16_t* content = nullptr;
};

KpxBool KPX_CALL OnCheckItem(const TCheckItem* item, void* user_data) {
  auto* collector = static_cast<CheckCollector*>(user_data);
  if (item == nullptr) return 1;
  CheckItemRecord record;
  // Pointer difference in bytes, computed on integers so that a pointer outside the content
  // gives a number instead of undefined behaviour.
  const auto bytes = static_cast<int64_t>(reinterpret_cast<uintptr_t>(item->Symbol)) -
                     static_cast<int64_t>(reinterpret_cast<uintptr_t>(collector->content));
  // Bytes to char16_t units: content at 1000 and Symbol at 1010 give 10 / 2 = 5, and a Symbol at
  // 990 gives -5. The number may thus be negative or past the end of the content, and users of the
  // record must expect that.
  record.symbol = bytes / 2;
  record.start = item->StartPos;
  record.end = item->EndPos;
  record.kind = item->Kind;
  if (item->Message != nullptr) record.message = std::string(item->Message);
  collector->items.push_back(std::move(record));
  return 1;
}

}  // namespace

// The enumerator's value is the index, so kHostEntryNames must keep the order of HostEntry.
std::string_view EntryName(HostEntry entry) { return kHostEntryNames[static_cast<int>(entry)]; }

bool SameTagName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

// Outside a load there is no list to add to, and the registration is dropped.
void RecordRegistration(RecordedRegistration registration) {
  if (g_recording != nullptr) g_recording->push_back(std::move(registration));
}

// Called with true it adds one, with false it takes one away. A recording that never reaches its
// second call leaves the count above zero, which Load checks after AutoRegister.
void MarkRecordingIncomplete(bool incomplete) { g_recordings_unfinished += incomplete ? 1 : -1; }

// ---- LoadedPlugin ----

LoadedPlugin::LoadedPlugin(std::string path, platform::ModuleHandle module)
    : path_(std::move(path)), module_(module) {}

LoadedPlugin::~LoadedPlugin() {
  // Matches by the address of the note, not its text, since two plug-ins loaded from one path have
  // equal texts. The entries go before the module is unloaded, so that no stale hook address stays
  // in the table for a later module to share.
  std::erase_if(g_hook_owners,
                [this](const HookOwner& owner) { return owner.note == crash_note_.c_str(); });
  const InsideModule inside(crash_note_.c_str());
  platform::FreeModule(module_);
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::Load(const std::string& path, std::string* error) {
  std::error_code ec;
  const fs::file_status status = fs::status(platform::PathFromUtf8(path), ec);
  if (!fs::exists(status)) {
    *error = "no such file";
    return nullptr;
  }
  if (fs::is_directory(status)) {
    *error = "is a folder, not a plug-in file";
    return nullptr;
  }
  // The static initializer runs once per process, so later loads do not install the crash report
  // again.
  static const bool crash_report = (platform::InstallCrashReport(kCrashExitStatus), true);
  static_cast<void>(crash_report);
  // Created before the module is loaded, with a null handle, because the crash note must already
  // have its final address: InsideModule and the owner table keep pointers into it. The object
  // lives on the heap, so returning the unique_ptr does not move the string.
  std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin(path, nullptr));
  plugin->crash_note_ = CrashNote(path);
  const InsideModule inside(plugin->crash_note_.c_str());
  std::vector<RecordedRegistration> registrations;
  // Set before the module is loaded, so registrations made by the module's own static initializers
  // are recorded too.
  RecordingScope recording(&registrations);
  std::string load_error;
  // Declared last, so it is destroyed first: on an early return or an exception the module is
  // unloaded while the crash note and the recording list are still alive. Moving it above them
  // would break that.
  ModuleOwner module(platform::LoadModuleFromPath(path, &load_error));
  if (module.get() == nullptr) {
    *error = "not a loadable module: " + WithoutPathPrefix(load_error, path);
    return nullptr;
  }
  const auto auto_register =
      reinterpret_cast<TAutoRegister>(platform::FindExport(module.get(), "AutoRegister"));
  if (auto_register == nullptr) {
    *error = "has no AutoRegister export";
    return nullptr;
  }
  // An earlier load that ended in bad_alloc may have left a count behind, which would make this
  // one fail as well.
  g_recordings_unfinished = 0;
  // A module's AutoRegister contains its own failures; one that lets an exception out (a module
  // built without the barrier, on a platform where the exception can still be caught) is
  // refused, and the module unloaded.
  try {
    auto_register();
  } catch (...) {
    *error = "its AutoRegister let an exception escape";
    return nullptr;
  }
  // The host itself ran out of memory while it recorded a registration.
  if (g_recordings_unfinished != 0) throw std::bad_alloc();
  // A registration without its hooks is reported but stays in the list; the Find methods pass over
  // it. For the tag "p" and attribute "href" with no kind, the entry name is followed by " p href:
  // null hook address, ignored".
  for (const RecordedRegistration& r : registrations) {
    if (!HasItsHooks(r)) {
      std::string what(EntryName(r.entry));
      for (const std::string* text : {&r.kind, &r.tag, &r.attribute}) {
        if (!text->empty()) what += " " + *text;
      }
      plugin->registration_errors_.push_back(what + ": null hook address, ignored");
    }
  }
  // If a push_back throws here, the destructor of plugin takes out the entries already added.
  for (const RecordedRegistration& r : registrations) {
    for (const void* hook : HooksOf(r)) {
      if (hook != nullptr) g_hook_owners.push_back({hook, plugin->crash_note_.c_str()});
    }
  }
  plugin->registrations_ = std::move(registrations);
  // The module changes owner only after the last allocation, so that a failing one unloads it.
  plugin->module_ = module.release();
  return plugin;
}

// The first match in registration order wins. The pointer refers into registrations_, so it is
// valid only as long as this plug-in lives; null means no match.
const RecordedRegistration* LoadedPlugin::FindInclusion(std::string_view kind,
                                                        std::string_view tag) const {
  for (const RecordedRegistration& r : registrations_) {
    if (r.entry == HostEntry::kRegisterInclusion && HasItsHooks(r) && SameTagName(r.kind, kind) &&
        SameTagName(r.tag, tag)) {
      return &r;
    }
  }
  return nullptr;
}

const RecordedRegistration* LoadedPlugin::FindValidate(std::string_view tag,
                                                       std::string_view attribute) const {
  for (const RecordedRegistration& r : registrations_) {
    if (r.entry == HostEntry::kRegisterValidatePlugin && HasItsHooks(r) &&
        SameTagName(r.tag, tag) && SameTagName(r.attribute, attribute)) {
      return &r;
    }
  }
  return nullptr;
}

const RecordedRegistration* LoadedPlugin::FindParseAssemble(std::string_view tag) const {
  for (const RecordedRegistration& r : registrations_) {
    if (r.entry == HostEntry::kRegisterParseAssemblePlugins && HasItsHooks(r) &&
        SameTagName(r.tag, tag)) {
      return &r;
    }
  }
  return nullptr;
}

// ---- Finding and loading plug-ins ----

std::vector<std::string> PluginFilesIn(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A missing or unreadable folder gives an empty list, and an error midway ends the walk with the
  // files found so far; neither throws.
  for (fs::directory_iterator it(platform::PathFromUtf8(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code file_ec;
    if (!it->is_regular_file(file_ec)) continue;
    // The extension is compared without case, so "A.KPX" counts. A file named just ".kpx" does
    // not: std::filesystem gives it no extension.
    if (SameTagName(it->path().extension().string(), ".kpx")) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting by file name makes the load order the same from run to
  // run.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  std::vector<std::string> paths;
  for (const fs::path& file : files) paths.push_back(platform::PathToUtf8(file));
  return paths;
}

PluginSet LoadPlugins(const std::vector<std::string>& paths) {
  PluginSet set;
  const auto load_one = [&set](const std::string& file) {
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(file, &error);
    if (plugin) {
      // A plug-in with faulty registrations appears in both lists: it is loaded and usable, and
      // its errors, joined with "; ", form one failure entry.
      if (!plugin->registration_errors().empty()) {
        std::string reason;
        for (const std::string& text : plugin->registration_errors()) {
          reason += (reason.empty() ? "" : "; ") + text;
        }
        set.failures.push_back({file, reason});
      }
      set.plugins.push_back(std::move(plugin));
    } else {
      set.failures.push_back({file, error});
    }
  };
  for (const std::string& path : paths) {
    std::error_code ec;
    // A path that does not exist is no directory either, so it goes to Load, which reports it.
    if (!fs::is_directory(platform::PathFromUtf8(path), ec)) {
      load_one(path);
      continue;
    }
    const std::vector<std::string> files = PluginFilesIn(path);
    if (files.empty()) set.failures.push_back({path, "no *.kpx plug-in in this folder"});
    for (const std::string& file : files) load_one(file);
  }
  return set;
}

std::string ResolvePluginPath(const std::string& name, const std::string& folder) {
  std::error_code ec;
  // A name that exists as given wins over the folder. Otherwise only a bare name is looked up
  // there: "a.kpx" may become folder/a.kpx, but "sub/a.kpx" comes back unchanged, as does a name
  // found nowhere.
  if (fs::exists(platform::PathFromUtf8(name), ec) || folder.empty()) return name;
  const fs::path bare = platform::PathFromUtf8(name);
  if (bare.has_parent_path()) return name;
  const fs::path candidate = platform::PathFromUtf8(folder) / bare;
  return fs::exists(candidate, ec) ? platform::PathToUtf8(candidate) : name;
}

// ---- Hook calls ----

void CallTreeHookEach(TTreeHook hook, const char* tag_text, const char16_t* content,
                      TreeItemFunction each) {
  // Lives on this stack frame, so the hook may use the callback and its user data only until it
  // returns.
  TreeCollector collector{each};
  const InsideModule inside(hook);
  hook(tag_text, content, &OnTreeItem, &collector);
}

std::vector<TreeItemRecord> CallTreeHook(TTreeHook hook, const char* tag_text,
                                         const char16_t* content, int stop_after) {
  std::vector<TreeItemRecord> items;
  CallTreeHookEach(hook, tag_text, content, [&](const TreeItemView& item) {
    TreeItemRecord record;
    if (item.label != nullptr) record.label = std::u16string(item.label);
    record.start = item.start;
    record.end = item.end;
    if (item.language != nullptr) record.language = std::string(item.language);
    items.push_back(std::move(record));
    const auto received = static_cast<int64_t>(items.size());
    // With stop_after 3 the third item gives 3 < 3, false, and the callback asks the hook to stop.
    // Zero or less means no limit. Stopping is up to the hook; items it still sends are recorded.
    return stop_after <= 0 || received < stop_after;
  });
  return items;
}

std::vector<CheckItemRecord> CallCheckHook(TCheckHook hook, const char* tag_text,
                                           const char16_t* content) {
  CheckCollector collector;
  collector.content = content;
  const InsideModule inside(hook);
  hook(tag_text, content, &OnCheckItem, &collector);
  // A member of a local is not moved implicitly on return, so without std::move the whole vector
  // would be copied.
  return std::move(collector.items);
}

// Starts as all NULs, so a hook that writes nothing leaves an empty text, not an unterminated one.
HostBuffer::HostBuffer() : bytes_(KPX_HOST_BUFFER_CAPACITY, '\0') {}

bool HostBuffer::Fill(std::string_view text) {
  // One byte is kept for the NUL, so the longest text is the capacity minus one. A longer text is
  // refused and the buffer left untouched.
  if (text.size() + 1 > bytes_.size()) return false;
  std::copy(text.begin(), text.end(), bytes_.begin());
  bytes_[text.size()] = '\0';
  return true;
}

std::optional<std::string> HostBuffer::Text() const {
  // The search stays within the buffer even when the hook overwrote each NUL; the text ends at the
  // first one found.
  const void* nul = std::memchr(bytes_.data(), 0, bytes_.size());
  if (nul == nullptr) return std::nullopt;
  return std::string(bytes_.data(), static_cast<const char*>(nul));
}

ValidateResult CallValidateHook(TAttributeHook hook, const char* attribute, const char* value,
                                std::string_view tag_text) {
  ValidateResult out;
  HostBuffer buffer;
  // A tag text that does not fit is never cut short: the hook is not called and only the error is
  // set.
  if (!buffer.Fill(tag_text)) {
    out.error = "the tag text does not fit the tag text buffer of " +
                std::to_string(KPX_HOST_BUFFER_CAPACITY) + " bytes with its NUL";
    return out;
  }
  const char* reply = nullptr;
  const InsideModule inside(hook);
  out.result = hook(attribute, value, buffer.data(), &reply) != 0;
  // Copied at once, so the result does not depend on how long the hook's own memory lasts. A hook
  // that leaves the pointer null gives no reply.
  if (reply != nullptr) out.reply = std::string(reply);
  // The buffer goes both ways: it held the tag text on entry, and whatever the hook left there is
  // the new tag. Without a NUL the tag is empty and error is set, while result and reply are kept.
  out.tag = BufferText(buffer, "tag text buffer", &out.error).value_or(std::string());
  return out;
}

ParseResult CallParseHook(TParseHook hook, const char* declaration) {
  ParseResult out;
  HostBuffer buffer;
  const InsideModule inside(hook);
  out.result = hook(declaration, buffer.data(), nullptr) != 0;
  // Read whatever the hook returned, so fields may hold text even when result is false.
  out.fields = BufferText(buffer, "field text buffer", &out.error).value_or(std::string());
  return out;
}

AssembleResult CallAssembleHook(TAssembleHook hook, const char* tag_name, const char* fields) {
  AssembleResult out;
  HostBuffer buffer;
  const InsideModule inside(hook);
  // The hook's return value is not used; an unterminated buffer is the one failure reported here,
  // through error.
  hook(tag_name, fields, buffer.data());
  out.text = BufferText(buffer, "declaration buffer", &out.error).value_or(std::string());
  return out;
}

}  // namespace kpx::host
