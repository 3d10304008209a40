/*
 * Builds a complete HTML error page from a fixed template, filling in the taken port, another port
 * to try and the escaped path of the configuration file.
 */
#include "desktop/port_taken_page.h"

#include <fmt/format.h>

namespace reelvane::desktop {

namespace {

// Works in one pass over the input, so the ampersand of an entity just written is not escaped a
// second time.
std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// fmt reads this text, so the braces of the style rules are doubled. {0} is the port, {1} the
// suggested port and {2} the path.
constexpr const char* kTemplate = R"(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Reelvane</title>
<style>
body{{margin:0;font-family:"Noto Sans CJK SC","Noto Sans",sans-serif;background:#fff;color:#1f2937}}
main{{max-width:640px;margin:96px auto;padding:0 32px}}
h1{{font-size:24px;margin:0 0 16px}}
p{{line-height:1.7;margin:0 0 12px}}
code{{background:#f3f4f6;border-radius:4px;padding:2px 6px;font-family:monospace}}
pre{{background:#f3f4f6;border-radius:6px;padding:12px 16px}}
</style></head>
<body><main>
<h1>无法启动本地服务</h1>
<p>端口 <strong>{0}</strong> 已被另一个程序占用，Reelvane 无法在该端口上提供页面和接口。</p>
<p>请关闭占用端口 {0} 的程序，或者修改程序目录中的 <code>config.yaml</code>，把 <code>server_port</code> 改为一个空闲的端口，例如：</p>
<pre>server_port: {1}</pre>
<p>保存后重新启动 Reelvane。</p>
<p>配置文件：<code>{2}</code></p>
</main></body></html>
)";

} // namespace

std::string portTakenPage(int port, const std::string& configPath) {
    // Port 8080 suggests 8081. 65535 is the highest port there is, so it falls back to 8081.
    const int suggestion = port >= 65535 ? 8081 : port + 1;
    return fmt::format(kTemplate, port, suggestion, escapeHtml(configPath));
}

} // namespace reelvane::desktop
