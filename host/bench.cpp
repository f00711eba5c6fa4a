/*
 * Turns a line of JSON into a call of a plugin hook and writes the outcome back as a line of JSON.
 * RunBench reads the lines, AnswerRequest converts failures into error answers, and Serve parses
 * the line and picks the function for its op. An op that calls a hook first reads its whole
 * request through Request, then looks up the registration in the LoadedPlugin, calls the hook and
 * builds the answer. Refusals are thrown as BadRequest from whatever depth they arise, so a
 * half-built answer never reaches the output.
 */
#include "host/bench.h"

#include <initializer_list>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/json_text.h"

namespace kpx::host {
namespace {

using Json = nlohmann::json;
// Answers keep their keys in the order in which they are written.
using Answer = nlohmann::ordered_json;

// A request that cannot be served; its message becomes the {"error": ...} answer.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An 8-bit input text as the hook receives it: a NUL-terminated text or a null pointer.
struct InputText {
  // No value stands for the null pointer and is distinct from an empty string. The pointer from
  // get() leads into this object, so the object must stay alive and unmoved while a hook uses it.
  std::optional<std::string> bytes;
  const char* get() const { return bytes ? bytes->c_str() : nullptr; }
};

// 16-bit input content: NUL-terminated code units or a null pointer.
struct InputContent {
  std::optional<std::u16string> units;
  const char16_t* get() const { return units ? units->c_str() : nullptr; }
};

Answer JsonText(std::string_view bytes) { return BytesToJsonText(bytes); }

// Keeps null apart from empty in the answer: no value becomes JSON null, an empty text becomes "".
Answer JsonTextOrNull(const std::optional<std::string>& bytes) {
  return bytes ? JsonText(*bytes) : Answer(nullptr);
}

// The fields of one request object, read with the checks that the protocol asks for.
class Request {
 public:
  // Holds a reference, so the parsed object must outlive the Request; Serve keeps both as locals,
  // the object declared first.
  explicit Request(const Json& object) : object_(object) {}

  // Every key must be one the op knows.
  void AllowOnly(std::string_view op, std::initializer_list<std::string_view> keys) const {
    // The ops call this before they read a field. Optional fields have defaults, so without this
    // check a misspelt "stop_after" would silently count as absent.
    for (const auto& [key, value] : object_.items()) {
      bool known = false;
      for (const std::string_view allowed : keys) known = known || key == allowed;
      if (!known) {
        throw BadRequest("unknown key \"" + key + "\" in a \"" + std::string(op) + "\" request");
      }
    }
  }

  // A text that must be present and not null.
  std::string RequiredText(const char* key) const {
    // Presence is tested here because Text turns an absent key into the empty text, which would
    // then pass as given. An explicit "" is accepted.
    if (!object_.contains(key)) throw BadRequest(std::string("missing \"") + key + "\"");
    std::optional<std::string> text = Text(key).bytes;
    if (!text) throw BadRequest(std::string("\"") + key + "\" cannot be null");
    return *text;
  }

  // An input text: absent is the empty text, null a null pointer.
  InputText Text(const char* key) const {
    const auto it = object_.find(key);
    // This return holds an empty string and the next one holds no value, so the hook sees "" for
    // an absent key and a null pointer for null.
    if (it == object_.end()) return {std::string()};
    if (it->is_null()) return {};
    if (!it->is_string()) throw BadRequest(std::string("\"") + key + "\" must be a string or null");
    std::optional<std::string> bytes = BytesFromJsonText(it->get_ref<const std::string&>());
    if (!bytes) {
      throw BadRequest(std::string("\"") + key +
                       "\" holds U+0000 or a character above U+00FF, which no byte stands for");
    }
    return {std::move(bytes)};
  }

  // The 16-bit content, from "content" or "content_units": absent is the empty text.
  InputContent Content() const {
    const auto text = object_.find("content");
    const auto units = object_.find("content_units");
    // Refused even when one of the two is null, since presence alone is what counts.
    if (text != object_.end() && units != object_.end()) {
      throw BadRequest("give \"content\" or \"content_units\", not both");
    }
    if (text != object_.end()) {
      if (text->is_null()) return {};
      if (!text->is_string()) throw BadRequest("\"content\" must be a string or null");
      std::optional<std::u16string> content =
          UnitsFromJsonText(text->get_ref<const std::string&>());
      if (!content) throw BadRequest("\"content\" holds U+0000");
      return {std::move(content)};
    }
    if (units != object_.end()) {
      if (units->is_null()) return {};
      if (!units->is_array()) throw BadRequest("\"content_units\" must be an array or null");
      std::u16string content;
      for (const Json& unit : *units) {
        // The type test must come first, as get would throw on a string and would cut a fraction
        // short. An integer above the int64_t range turns negative in get and so fails the lower
        // bound. Zero is refused because it would end the NUL-terminated content early. Surrogates
        // pass singly, which lets a request send units that a JSON string cannot carry.
        if (!unit.is_number_integer() || unit.get<int64_t>() < 1 || unit.get<int64_t>() > 65535) {
          throw BadRequest("\"content_units\" holds something other than a code unit 1 to 65535");
        }
        content.push_back(static_cast<char16_t>(unit.get<int64_t>()));
      }
      return {std::move(content)};
    }
    return {std::u16string()};
  }

  // A whole number from 1 up, or 0 when absent.
  int PositiveCount(const char* key) const {
    // An explicit 0 is refused, so a result of 0 tells the caller that the key was absent. A
    // number written as 5.0 is refused too, being a floating-point value. The upper bound keeps
    // the cast to int exact.
    const auto it = object_.find(key);
    if (it == object_.end()) return 0;
    if (!it->is_number_integer() || it->get<int64_t>() < 1 ||
        it->get<int64_t>() > std::numeric_limits<int>::max()) {
      throw BadRequest(std::string("\"") + key + "\" must be a whole number from 1 up");
    }
    return static_cast<int>(it->get<int64_t>());
  }

 private:
  const Json& object_;
};

// Must not return: the callers go on to use the registration pointer, which may be null when they
// come here.
[[noreturn]] void NoHook(std::string_view kind, std::string_view for_text) {
  throw BadRequest("no " + std::string(kind) + " hook registered for " + std::string(for_text));
}

// The row has just the fields that belong to its entry point; the edit and type entries carry
// nothing beyond the entry name. Rows keep the order in which the plugin's list holds them.
Answer Registrations(const LoadedPlugin& plugin) {
  Answer list = Answer::array();
  for (const RecordedRegistration& r : plugin.registrations()) {
    Answer row = Answer::object();
    row["entry"] = std::string(EntryName(r.entry));
    switch (r.entry) {
      case HostEntry::kRegisterInclusion:
        row["kind"] = JsonText(r.kind);
        row["tag"] = JsonText(r.tag);
        break;
      case HostEntry::kRegisterValidatePlugin:
        row["tag"] = JsonText(r.tag);
        row["attribute"] = JsonText(r.attribute);
        break;
      case HostEntry::kRegisterParseAssemblePlugins:
        row["tag"] = JsonText(r.tag);
        break;
      case HostEntry::kRegisterEditPlugin:
      case HostEntry::kRegisterTypeEditPlugin:
      case HostEntry::kRegisterTypeValidatePlugin:
        break;
    }
    list.push_back(std::move(row));
  }
  Answer answer = Answer::object();
  answer["registrations"] = std::move(list);
  return answer;
}

// The request is read in full before the hook is looked up, so a malformed field is reported even
// when the tag has no hook. The tag and content stay in named locals because the hook gets raw
// pointers into them.
Answer Tree(const LoadedPlugin& plugin, const Request& request) {
  request.AllowOnly("tree", {"op", "for", "tag", "content", "content_units", "stop_after"});
  const std::string for_tag = request.RequiredText("for");
  const InputText tag = request.Text("tag");
  const InputContent content = request.Content();
  const int stop_after = request.PositiveCount("stop_after");
  const RecordedRegistration* r = plugin.FindInclusion("tree", for_tag);
  // A registration may exist and still carry a null hook, so both cases are tested; they get the
  // same answer.
  if (r == nullptr || r->inclusion_hook == nullptr) NoHook("tree", for_tag);
  Answer items = Answer::array();
  for (const TreeItemRecord& item :
       CallTreeHook(r->tree_hook(), tag.get(), content.get(), stop_after)) {
    Answer row = Answer::object();
    // Stays true for a null label, so the branch below dereferences the label only when there is
    // one.
    bool lossless = true;
    row["label"] = item.label ? Answer(UnitsToJsonText(*item.label, &lossless)) : Answer(nullptr);
    if (!lossless) {
      // A lone surrogate cannot travel in a JSON string; the exact units follow.
      Answer units = Answer::array();
      for (const char16_t unit : *item.label) units.push_back(static_cast<int>(unit));
      row["label_units"] = std::move(units);
    }
    row["start"] = item.start;
    row["end"] = item.end;
    row["language"] = JsonTextOrNull(item.language);
    items.push_back(std::move(row));
  }
  Answer answer = Answer::object();
  answer["items"] = std::move(items);
  return answer;
}

// Works as Tree does, but has no "stop_after": the key list refuses it instead of ignoring it.
Answer Check(const LoadedPlugin& plugin, const Request& request) {
  request.AllowOnly("check", {"op", "for", "tag", "content", "content_units"});
  const std::string for_tag = request.RequiredText("for");
  const InputText tag = request.Text("tag");
  const InputContent content = request.Content();
  const RecordedRegistration* r = plugin.FindInclusion("check", for_tag);
  if (r == nullptr || r->inclusion_hook == nullptr) NoHook("check", for_tag);
  Answer items = Answer::array();
  for (const CheckItemRecord& item : CallCheckHook(r->check_hook(), tag.get(), content.get())) {
    Answer row = Answer::object();
    row["symbol"] = item.symbol;
    row["start"] = item.start;
    row["end"] = item.end;
    row["kind"] = item.kind;
    row["message"] = JsonTextOrNull(item.message);
    items.push_back(std::move(row));
  }
  Answer answer = Answer::object();
  answer["items"] = std::move(items);
  return answer;
}

// A text that goes into a host buffer: never null, and it must fit with its NUL.
std::string BufferInput(const Request& request, const char* key, const char* buffer_name) {
  // Absent still means empty here, as Text supplies it; only null is refused.
  std::optional<std::string> text = request.Text(key).bytes;
  if (!text) {
    throw BadRequest(std::string("\"") + key + "\" fills the " + buffer_name +
                     " and cannot be null");
  }
  // The size is that of the decoded bytes, not of the JSON spelling. The longest text accepted is
  // one byte shorter than the capacity, which leaves room for the NUL.
  if (text->size() + 1 > KPX_HOST_BUFFER_CAPACITY) {
    throw BadRequest(std::string("\"") + key + "\" does not fit the " + buffer_name + " of " +
                     std::to_string(KPX_HOST_BUFFER_CAPACITY) + " bytes with its NUL");
  }
  return *text;
}

// An error reported by a hook call takes the same way out as a bad request, and the fields of that
// result are not answered.
void ThrowIfError(const std::optional<std::string>& error) {
  if (error) throw BadRequest(*error);
}

// "for" and "tag_attribute" choose the hook, while "attribute", "value" and "tag" are what it is
// called with. The two attribute names are independent: leaving out "attribute" passes an empty
// text, not the name used for the lookup.
Answer Validate(const LoadedPlugin& plugin, const Request& request) {
  request.AllowOnly("validate", {"op", "for", "tag_attribute", "attribute", "value", "tag"});
  const std::string for_tag = request.RequiredText("for");
  const std::string tag_attribute = request.RequiredText("tag_attribute");
  const InputText attribute = request.Text("attribute");
  const InputText value = request.Text("value");
  const std::string tag = BufferInput(request, "tag", "tag text buffer");
  const RecordedRegistration* r = plugin.FindValidate(for_tag, tag_attribute);
  if (r == nullptr || r->attribute_hook == nullptr) {
    NoHook("validate", for_tag + " attribute " + tag_attribute);
  }
  const ValidateResult result =
      CallValidateHook(r->attribute_hook, attribute.get(), value.get(), tag);
  ThrowIfError(result.error);
  Answer answer = Answer::object();
  answer["result"] = result.result;
  answer["tag"] = JsonText(result.tag);
  answer["reply"] = JsonTextOrNull(result.reply);
  return answer;
}

// Parse and Assemble find their hooks in the same registration, but each tests just its own, so a
// registration with one of the two still serves that op.
Answer Parse(const LoadedPlugin& plugin, const Request& request) {
  request.AllowOnly("parse", {"op", "for", "text"});
  const std::string for_tag = request.RequiredText("for");
  const InputText text = request.Text("text");
  const RecordedRegistration* r = plugin.FindParseAssemble(for_tag);
  if (r == nullptr || r->parse_hook == nullptr) NoHook("parse", for_tag);
  const ParseResult result = CallParseHook(r->parse_hook, text.get());
  ThrowIfError(result.error);
  Answer answer = Answer::object();
  answer["result"] = result.result;
  answer["fields"] = JsonText(result.fields);
  return answer;
}

Answer Assemble(const LoadedPlugin& plugin, const Request& request) {
  request.AllowOnly("assemble", {"op", "for", "tag", "fields"});
  const std::string for_tag = request.RequiredText("for");
  const InputText tag = request.Text("tag");
  const InputText fields = request.Text("fields");
  const RecordedRegistration* r = plugin.FindParseAssemble(for_tag);
  if (r == nullptr || r->assemble_hook == nullptr) NoHook("assemble", for_tag);
  const AssembleResult result = CallAssembleHook(r->assemble_hook, tag.get(), fields.get());
  ThrowIfError(result.error);
  Answer answer = Answer::object();
  answer["text"] = JsonText(result.text);
  return answer;
}

// Parses the line, checks that it is an object with a string "op", and hands it on. Unknown keys
// are refused by the function of the op, since the allowed set differs from op to op.
Answer Serve(const LoadedPlugin& plugin, std::string_view line) {
  Json object;
  try {
    object = Json::parse(line);
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at ..." without the library's tag; a number
    // beyond the range of every number type ("out_of_range.406") is such an error too.
    std::string message = e.what();
    // In "[json.exception.parse_error.101] parse error" the "]" is at 31, so 33 characters go and
    // the message starts at "parse error". A message without such a tag is kept whole.
    const std::size_t tag_end = message.find("] ");
    if (tag_end != std::string::npos) message.erase(0, tag_end + 2);
    throw BadRequest("not a JSON request: " + message);
  }
  if (!object.is_object()) throw BadRequest("a request must be a JSON object");
  const auto op = object.find("op");
  if (op == object.end() || !op->is_string()) throw BadRequest("missing \"op\"");
  // Refers to the string inside the parsed object, which lives until this function ends.
  const std::string& name = op->get_ref<const std::string&>();
  const Request request(object);
  if (name == "registrations") {
    request.AllowOnly("registrations", {"op"});
    return Registrations(plugin);
  }
  if (name == "tree") return Tree(plugin, request);
  if (name == "check") return Check(plugin, request);
  if (name == "validate") return Validate(plugin, request);
  if (name == "parse") return Parse(plugin, request);
  if (name == "assemble") return Assemble(plugin, request);
  throw BadRequest("unknown op \"" + name + "\"");
}

}  // namespace

// Each handler replaces the answer with a fresh object, so an error answer holds the "error" key
// and nothing else.
std::string AnswerRequest(const LoadedPlugin& plugin, std::string_view line) {
  Answer answer;
  try {
    answer = Serve(plugin, line);
  } catch (const BadRequest& e) {
    answer = Answer::object();
    // The message may quote raw request bytes, such as the tag named by NoHook, and these need not
    // be UTF-8. They go through JsonText because dump throws on a string that is not valid UTF-8.
    answer["error"] = JsonText(e.what());
  } catch (const Json::exception& e) {
    // A value of a kind the request's reading did not expect: a bad request all the same.
    answer = Answer::object();
    answer["error"] = JsonText(std::string("bad request: ") + e.what());
  } catch (const std::bad_alloc&) {
    // A request too large to serve: the bench answers it and goes on with the next line.
    answer = Answer::object();
    answer["error"] = "out of memory while serving this request";
  }
  // ensure_ascii: every character above U+007F is written as a \u escape, so the answer is
  // plain ASCII whatever the bytes of the texts.
  return answer.dump(-1, ' ', true);
}

// An empty line is answered as well, with a parse error, so the answers stay matched one to one
// with the lines. A last line without a line break is still served.
int RunBench(const LoadedPlugin& plugin, std::istream& in, std::ostream& out) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string answer = AnswerRequest(plugin, line);
    answer += '\n';
    out.write(answer.data(), static_cast<std::streamsize>(answer.size()));
    // A caller that waits for each answer before it sends the next request would hang if the
    // answer stayed in the stream's buffer.
    out.flush();
  }
  return 0;
}

}  // namespace kpx::host
