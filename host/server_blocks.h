// Where a server-side block opens in a page, and where a classic ASP block ends.
//
// The server reads a page before the browser does, so its blocks open wherever the opener
// stands. PHP (as shipped, short_open_tag off) opens a block at "<?=" and at "<?php" followed by
// a blank (space, tab, carriage return, line feed) or the end of the text; a bare "<?" opens
// nothing. Classic ASP opens one at "<%" ("<%@" with blanks allowed before the "@" is a
// directive), except in a PHP file: PHP 7 removed ASP tags, so there "<%" is text. The code of
// a PHP block is read by ReadPhpCode (php_code.h).
//
// ReadServerBlock is the server-side layer of the page scanner: nothing of HTML looks inside a
// block, and the HTML reading goes on after it in the state it was in. A block left open runs to
// the end of the text.
#ifndef KPX_HOST_SERVER_BLOCKS_H_
#define KPX_HOST_SERVER_BLOCKS_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/positions.h"

namespace kpx::host {

// Which openers a page obeys: a PHP file only PHP's, any other page (.asp, .asa, .inc, .htm,
// ...) those of both servers.
enum class ServerOpeners { kAspAndPhp, kPhpOnly };

enum class ServerBlockKind {
  kAsp,           // <% ... %>
  kAspDirective,  // <%@ ... %>
  kPhp,           // <?php ... or <?= ...
};

struct ServerOpening {
  ServerBlockKind kind = ServerBlockKind::kPhp;
  std::size_t length = 0;  // of the opener: 2, 3 or 5
  friend bool operator==(const ServerOpening&, const ServerOpening&) = default;
};

// The block that opens at `position`, if any. Lookahead is bounded but for the blanks between
// "<%" and "@". REQUIRES: position <= text.size().
std::optional<ServerOpening> ServerBlockOpensAt(std::u16string_view text, std::size_t position,
                                                ServerOpeners openers);

// The position of the "%>" that ends a classic ASP block whose code starts at `begin` (the first
// one, inside a string literal too), or text.size() when there is none.
std::size_t AspCodeEnd(std::u16string_view text, std::size_t begin);

// A whole server-side block as the page scanner takes it.
struct ServerBlock {
  ServerBlockKind kind = ServerBlockKind::kAsp;
  TextRange whole;      // with its delimiters; to the end of the text when open or halting
  TextRange content;    // between them
  bool closed = false;  // false: it ran to the end of the text
  // PHP's __halt_compiler ended the code: the rest of the text is neither code nor page, and
  // `whole` runs to its end.
  bool halts = false;
};

// The server-side block that opens at `position`, read to its end in one forward pass; nullopt
// when no opener stands there. PHP code ends where ReadPhpCode (php_code.h) ends it; an ASP
// block at its first "%>".
std::optional<ServerBlock> ReadServerBlock(std::u16string_view text, std::size_t position,
                                           ServerOpeners openers = ServerOpeners::kAspAndPhp);

}  // namespace kpx::host

#endif  // KPX_HOST_SERVER_BLOCKS_H_
