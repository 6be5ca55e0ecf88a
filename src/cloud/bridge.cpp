// `relay` and `cloud_api`: both roads to the service, refused on the host before any script
// runs or any process starts unless the caller, the page and the action are the expected ones.
#include "cloud/bridge.hpp"

#include <array>

#include "lib/config.hpp"
#include "lib/navigation.hpp"
#include "lib/runner.hpp"
#include "lib/page_scripts.hpp"
#include "platform/shell.hpp"
#include "lib/utf8.hpp"

namespace cloud {

using commands::Answer;
using commands::fail;
using commands::json;

// Two commands reach the same service by different roads. relay pastes the request into a script
// and hands it to the "main" window, whose page does the work and answers later by an event;
// cloud_api collects that window's cookies, runs curl on a worker and returns the response text
// itself. Each road has its own action list, and they differ: "expand" exists only for relay,
// "avatar" only for cloud_api. Neither function keeps state between calls.
static constexpr std::array<std::string_view, 10> relay_actions = {
    "connect72", "expand", "skill", "personal", "state", "chat", "sync", "models", "memory", "activity"};
// cloud_api appends the matched name to the service address as it stands, so an entry here has to
// be plain path text.
static constexpr std::array<std::string_view, 11> direct_actions = {
    "chat", "sync", "state", "skill", "models", "memory", "avatar", "profile", "catalog", "activity", "rehearse"};

template <std::size_t N>
static bool listed(const std::array<std::string_view, N>& list, std::string_view action) {
    for (auto a : list)
        if (a == action) return true;
    return false;
}

bool relay_action(std::string_view action) { return listed(relay_actions, action); }
bool direct_action(std::string_view action) { return listed(direct_actions, action); }

// The handler's guard, then one async function applied to the request. Hooks are looked up
// by name in the page's global scope, so both `function` and `let` globals of the page count.
static constexpr std::string_view handler_guard = R"JS(if(((u)=>u.origin===)JS";
// The location is tested again inside the page, because the window may have navigated since relay
// looked at its address; on a mismatch nothing runs and no reply is sent. "connect72" replies
// first and calls its hook 400 ms later. "expand", "skill" and "personal" work on the page's own
// storage and need an account code that agrees with the signed-in one, if the page has one. Other
// actions go to route18 when the page defines it, else to /api/. A thrown error becomes
// reply.error, so the panel hears of failures too.
static constexpr std::string_view handler_body =
    R"JS(&&u.pathname==="/app.html"||(u.protocol+"//"+u.host==="irta://localhost"||u.protocol+"//"+u.host==="http://irta.localhost")&&u.pathname==="/client/app.html")(location))(async(q)=>{)JS"
    R"JS(const id=q.id,action=q.action,data=q.data==null?{}:q.data,reply={id};)JS"
    R"JS(try{)JS"
    R"JS(if(action==="connect72"){)JS"
    R"JS(if(typeof connect18!=="function")throw new Error("Открой облачный чат в приложении");)JS"
    R"JS(reply.value={ok:true};setTimeout(()=>connect18(),400);)JS"
    R"JS(}else if(action==="expand"||action==="skill"||action==="personal"){)JS"
    R"JS(const code=data.code,mine=typeof account==="object"&&account?account.code:undefined;)JS"
    R"JS(if(!code||(mine&&mine!==code))throw new Error("Проверь аккаунт");)JS"
    R"JS(if(action==="personal"){)JS"
    R"JS(const r=JSON.parse(localStorage.getItem("irta1:"+code)??"{}")??{};)JS"
    R"JS(reply.value={created:r.created,chats:Array.isArray(r.chats)?r.chats.slice(0,8):r.chats,syncOn:r.syncOn};)JS"
    R"JS(}else if(action==="skill"){)JS"
    R"JS(localStorage.setItem("quickSkill:"+code,JSON.stringify(data.skill));)JS"
    R"JS(if(typeof takeSkills==="function")takeSkills();)JS"
    R"JS(}else{)JS"
    R"JS(if(typeof openMiniThread!=="function")throw new Error("Открой основной чат через меню Ирты и проверь вход");)JS"
    R"JS(if(Array.isArray(data.rows)&&data.rows.length)localStorage.setItem("irta:handoff:"+code+":"+data.id,JSON.stringify(data.rows));)JS"
    R"JS(localStorage.setItem("irta:expand:"+code,JSON.stringify({id:data.id,draft:data.draft,time:Date.now()}));)JS"
    R"JS(openMiniThread();)JS"
    R"JS(})JS"
    R"JS(}else{)JS"
    R"JS(const res=typeof route18==="function")JS"
    R"JS(?new Response(JSON.stringify(await route18(action,data)),{status:200,headers:{"Content-Type":"application/json"}}))JS"
    R"JS(:await fetch("/api/"+action,{method:"POST",headers:{"Content-Type":"application/json"},body:JSON.stringify(data)});)JS"
    R"JS(if(!(res.headers.get("Content-Type")||"").includes("json"))throw new Error("Открой основной чат через меню Ирты и войди в аккаунт");)JS"
    R"JS(const body=await res.json();)JS"
    R"JS(if(!res.ok)throw new Error(body&&body.error||"Ошибка сервера");)JS"
    R"JS(reply.value=action==="state"?{visionReady:body.visionReady,code:body.code,profile:{enabled:body.profile?.enabled},identity:{nickname:body.identity?.nickname}}:body;)JS"
    R"JS(})JS"
    R"JS(}catch(e){reply.error=e instanceof Error?e.message:String(e);})JS"
    R"JS(window.irtaBridge&&irtaBridge.emit("quick","irta-reply",reply);)JS"
    R"JS(})()JS";

// The pieces join into if(check(location))(async(q)=>{...})(request). request_json is inserted as
// source text, not as a string, so it must be one complete JSON value; the origin needs
// page_scripts::literal because it stands where the script expects a string.
std::string request_handler(std::string_view service_origin, std::string_view request_json) {
    std::string s;
    s.reserve(handler_guard.size() + handler_body.size() + service_origin.size() + request_json.size() + 16);
    s.append(handler_guard).append(page_scripts::literal(service_origin)).append(handler_body);
    s.append(request_json).append(")");
    return s;
}

// Success means only that the script was handed over. What the service said, or why the page
// refused, arrives separately as the "irta-reply" event carrying the request's id.
Answer relay(const commands::Caller& caller, const json& args) {
    if (caller.label != "quick") return fail("Недоступно");
    const json& request = args.at("request");
    auto action = request.is_object() ? request.find("action") : request.end();
    // The order of these tests matters: the iterator may be dereferenced only once it is known not
    // to be the end, and get_ref needs a string.
    if (!request.is_object() || action == request.end() || !action->is_string() ||
        !relay_action(action->get_ref<const std::string&>()))
        return fail("Недоступно");
    if (!shell::exists("main")) return fail("Открой приложение");
    auto address = shell::address("main");
    if (!address || !(navigation::local_main(*address) || navigation::cloud_main(*address)))
        return fail("Войди через основной чат Ирты");
    // Invalid UTF-8 would make a default dump throw; with replace it turns into U+FFFD. The indent
    // of -1 keeps the request on one line.
    std::string literal = request.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!shell::hand_script("main", request_handler(config::service_origin(), literal)))
        return fail("Проверь подключение");
    return commands::ok();
}

// Works in one pass over the input, so a backslash added for one character is not escaped again. A
// raw line break would end the setting, hence the two-character forms: a"b followed by a newline
// becomes a\"b\n.
std::string config_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Debian 12's curl (7.88) refuses configuration lines over 100 KiB and a NUL ends a line; a body
// that would not survive that goes on a second pipe, read by curl as a file, still off the
// argument list.
static constexpr std::size_t config_line_limit = 64 * 1024;
// Ties this code to runner::piped: its second input has to be descriptor 3 in the curl process.
static constexpr const char* side_file = "/dev/fd/3";

// On a blocking worker: one curl run with the cookies and the body on its input only.
static Answer post(const std::string& address, const std::string& cookies, const std::string& body) {
    // curl honours -q only as the first argument; it keeps the user's own curlrc out of the run.
    // There is no --fail, so an HTTP error status still exits with 0 and its body is returned as a
    // normal answer.
    const std::vector<std::string> args = {"-q", "--silent", "--connect-timeout", "8", "--max-time", "125",
                                           "--header", "Content-Type: application/json", "--config", "-", address};
    std::string quoted = config_quoted(body);
    // The limit is applied after escaping, since that is what lands on the line: a body of 40,000
    // double quotes grows to 80,000 bytes, passes 65,536 and goes to the second pipe. There it is
    // sent unescaped.
    bool side = quoted.size() > config_line_limit || body.find('\0') != std::string::npos;
    // data-raw takes a leading @ in the body literally, while data-binary needs the @ to read a
    // file and keeps its line breaks.
    std::string input = "header = \"Cookie: " + config_quoted(cookies) + "\"\n" +
                        (side ? std::string("data-binary = \"@") + side_file + "\"\n" : "data-raw = \"" + quoted + "\"\n");
    auto run = runner::piped(runner::Tool::curl, args, input, side ? std::string_view(body) : std::string_view());
    if (!run) return fail("Нет подключения");
    if (!run->fed || !runner::success(run->status)) return fail("Нет связи");
    if (!utf8::valid(run->out)) return fail("Ответ не получен");
    return commands::ok(std::move(run->out));
}

Answer cloud_api(const commands::Caller& caller, const json& args) {
    std::string action = commands::text(args, "action");
    std::string body = commands::text(args, "body");
    // The label alone is not enough, because the "main" window can also show the cloud page, which
    // relay accepts; here only the local client page may call. The size limit counts the body
    // before escaping.
    if (caller.label != "main" || !navigation::local_main(caller.address) || !direct_action(action) ||
        body.size() > body_limit)
        return fail("Запрос отклонён");

    const std::string address = config::service_origin() + "/api/" + action;
    auto cookies = shell::cookies("main", address);
    if (!cookies) return fail("Войди в аккаунт");
    std::string joined;
    for (const auto& c : *cookies) {
        if (!joined.empty()) joined += "; ";
        joined += c.name + "=" + c.value;
    }
    // config_quoted would write a CR or LF as an escape that curl turns back into a line break,
    // splitting the Cookie header, so such a value is refused. No cookies at all counts as not
    // signed in.
    if (joined.empty() || joined.find_first_of("\r\n") != std::string::npos) return fail("Войди в аккаунт");

    try {
        // The lambda borrows address, joined and body by reference, so they must stay alive until
        // post has finished.
        return commands::blocking([&] { return post(address, joined, body); });
    } catch (...) {
        return fail("Нет связи");
    }
}

}  // namespace cloud
