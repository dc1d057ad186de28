# web_page.cmake — makes the site's index.html, run as a script at build time:
#   cmake -DPAGE=web/index.html -DCSS=web/page.css -DPAGE_JS=web/page.js -DGLUE=zandrel.js
#         -DOUT=site/index.html [-DBASE_URL=https://example.org/zandrel/] -P cmake/web_page.cmake
# The page people load is one file: its style sheet, its script and the program's JavaScript
# (emscripten's zandrel.js) are put into it, so that nothing but the WebAssembly itself is
# fetched before the first picture (each file fetched is a round trip to the server, and the
# WebAssembly cannot be started before the script that starts it has come). web/index.html
# names the three files as a page of separate files would; each of those lines must be there
# exactly once, or the build stops and says which is missing.
#
# BASE_URL, the address the site is published at (ZANDREL_WEB_BASE_URL in the build), makes
# the share card's picture an absolute address and adds the page's own (og:url): a link
# preview fetches the picture on its own, away from the page, and takes the address as it
# stands, so a relative one ("share.png") shows no picture there. Without it the relative
# address stays, which serves the page itself but no preview.
foreach(var PAGE CSS PAGE_JS GLUE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web_page.cmake: -D${var}=... is missing")
  endif()
endforeach()

file(READ ${PAGE} page)
file(READ ${CSS} css)
file(READ ${PAGE_JS} page_js)
file(READ ${GLUE} glue)

# A script put into the page must not close its own element early.
foreach(part page_js glue)
  string(FIND "${${part}}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "web_page.cmake: ${${part}} holds \"</script\", which would end the page's script")
  endif()
endforeach()

# Replaces the one line `line` of the page with `with`; stops when the line is not there once.
function(replace_once line with)
  string(FIND "${page}" "${line}" first)
  string(FIND "${page}" "${line}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "web_page.cmake: ${PAGE} must have the line ${line} exactly once")
  endif()
  string(REPLACE "${line}" "${with}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

if(DEFINED BASE_URL AND NOT BASE_URL STREQUAL "")
  if(NOT BASE_URL MATCHES "^https?://[^/?#&\"<>]+/([^?#&\"<>]*/)?$")
    message(FATAL_ERROR "web_page.cmake: the site's address ${BASE_URL} must be an http or https "
                        "address ending in a slash, such as https://example.org/zandrel/")
  endif()
  replace_once("<meta property=\"og:image\" content=\"share.png\">"
               "<meta property=\"og:url\" content=\"${BASE_URL}\">\n<meta property=\"og:image\" content=\"${BASE_URL}share.png\">")
endif()

replace_once("<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${css}</style>")
# The program's JavaScript first (it defines createZandrel), then the page's, which starts
# at its end; one script element, so the browser does not stop between the two to draw.
# Its first line asks V8 to compile every function as the script is read (a compile hint
# other browsers take for a comment): the run calls most of the runtime's functions at its
# start (the file system's set-up above all), and compiling each at its first call made
# that start about a third slower in Chromium.
replace_once("<script src=\"page.js\"></script>\n<script src=\"zandrel.js\" onload=\"zandrelPageReady()\"></script>"
             "<script>\n//# allFunctionsCalledOnLoad\n${glue}\n${page_js}zandrelPageReady();\n</script>")

file(WRITE ${OUT}.new "${page}")
file(RENAME ${OUT}.new ${OUT})
