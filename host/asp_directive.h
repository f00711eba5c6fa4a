// The classic ASP page directive `<%@ Language=VBScript CodePage=65001 %>`: a list of
// NAME=VALUE pairs, values quoted with either quote or bare up to a blank.
#ifndef KPX_HOST_ASP_DIRECTIVE_H_
#define KPX_HOST_ASP_DIRECTIVE_H_

#include <optional>
#include <string_view>

namespace kpx::host {

// The value of the first Language attribute (the name matched ignoring ASCII case) with a
// non-empty value in the content of a directive (between "<%" and "%>"); nullopt when none.
std::optional<std::u16string_view> DirectiveLanguage(std::u16string_view content);

}  // namespace kpx::host

#endif  // KPX_HOST_ASP_DIRECTIVE_H_
