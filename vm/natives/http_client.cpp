// libcurl is loaded at the first request rather than linked: it brings some
// thirty libraries that would cost every program, most of which never make a
// request, start-up time and megabytes of memory.
#include "natives/http_client.h"

// The functions are called through pointers, so curl's macros must not
// stand in for them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

// Holds the options of one request and the curl handles built from them. curl keeps pointers to
// header_list and to the bytes of body, so neither may change or go away while easy is in use.
// multi stays null until http_request_start; http_request_free releases everything.
struct HttpRequest {
    std::string url;
    std::string method = "GET";
    int timeout_ms = kHttpDefaultTimeoutMs;
    std::string user_agent = kHttpUserAgent;
    // Each header option goes to the front, so the last one given is sent first.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Kept apart from body so that an empty body that was given still counts as one.
    bool has_body = false;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* header_list = nullptr;
};

namespace {

// Bodies beyond this cannot become one string of the VM.
constexpr size_t kBodyMax = size_t{1} << 31;

// The number names the binary interface; the plain libcurl.so name usually comes with development
// packages only.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The part of libcurl the client uses.
struct Curl {
    // decltype takes each pointer's type from curl's own header, so calls through the table are
    // checked like direct ones. A new entry also needs its resolve line in load_curl.
    decltype(&curl_global_init) global_init;
    decltype(&curl_free) free;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_cleanup) multi_cleanup;
};

// All null until load_curl succeeds, so nothing may be called through it before
// http_client_available has returned true. A request cannot exist earlier, as http_request_create
// checks first.
Curl lib;

template <typename F>
bool resolve(void* handle, const char* name, F* target) {
    // The memcpy below copies the size of an object pointer, so a target of another size would be
    // overrun or half filled.
    static_assert(sizeof(F) == sizeof(void*));
    void* symbol = dlsym(handle, name);
    // dlsym gives an object pointer; POSIX guarantees it converts to a function's.
    std::memcpy(target, &symbol, sizeof symbol);
    return symbol != nullptr;
}

bool load_curl() {
    // RTLD_NOW makes a missing dependency fail here and not in the middle of a request; RTLD_LOCAL
    // keeps curl's symbols from serving libraries loaded later.
    void* handle = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    // Filled in locally and copied to lib only when complete, so a failed load leaves no
    // half-filled table. The chain stops at the first missing symbol, and a libcurl without, say,
    // curl_multi_poll counts as no libcurl at all.
    Curl c{};
    bool ok = resolve(handle, "curl_global_init", &c.global_init) && resolve(handle, "curl_free", &c.free) &&
              resolve(handle, "curl_url", &c.url) && resolve(handle, "curl_url_set", &c.url_set) &&
              resolve(handle, "curl_url_get", &c.url_get) && resolve(handle, "curl_url_cleanup", &c.url_cleanup) &&
              resolve(handle, "curl_slist_append", &c.slist_append) &&
              resolve(handle, "curl_slist_free_all", &c.slist_free_all) &&
              resolve(handle, "curl_easy_init", &c.easy_init) && resolve(handle, "curl_easy_setopt", &c.easy_setopt) &&
              resolve(handle, "curl_easy_getinfo", &c.easy_getinfo) &&
              resolve(handle, "curl_easy_cleanup", &c.easy_cleanup) &&
              resolve(handle, "curl_multi_init", &c.multi_init) &&
              resolve(handle, "curl_multi_add_handle", &c.multi_add_handle) &&
              resolve(handle, "curl_multi_remove_handle", &c.multi_remove_handle) &&
              resolve(handle, "curl_multi_perform", &c.multi_perform) &&
              resolve(handle, "curl_multi_info_read", &c.multi_info_read) &&
              resolve(handle, "curl_multi_poll", &c.multi_poll) &&
              resolve(handle, "curl_multi_cleanup", &c.multi_cleanup);
    // ok is tested first, because global_init may be null when a symbol was not found.
    if (!ok || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        dlclose(handle);
        return false;
    }
    // Kept loaded for the life of the process: curl cannot be unloaded safely
    // once initialised.
    lib = c;
    return true;
}

bool same_name(const std::string& a, const char* b) {
    // Header names ignore case, so "accept" matches "Accept". Comparing lengths first keeps
    // "Accept-Language" from matching as a prefix would.
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

bool has_header(const HttpRequest* r, const char* name) {
    return std::any_of(r->headers.begin(), r->headers.end(), [&](const auto& h) { return same_name(h.first, name); });
}

// An http or https URL with a host, as the URL parser of curl reads it.
bool url_is_usable(const std::string& url) {
    CURLU* parsed = lib.url();
    if (!parsed) return false;
    bool usable = false;
    if (lib.url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        // Both start as null because url_get may fail before setting them, and curl_free accepts
        // null.
        char* scheme = nullptr;
        char* host = nullptr;
        if (lib.url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            lib.url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
            usable = (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0) && host[0] != '\0';
        lib.free(scheme);
        lib.free(host);
    }
    lib.url_cleanup(parsed);
    return usable;
}

// curl calls this for each block received. A return other than the block's size makes curl stop
// with CURLE_WRITE_ERROR, which code_of turns into HTTP_READ_ERROR.
size_t write_body(char* data, size_t size, size_t count, void* target) {
    auto* response = static_cast<HttpResponse*>(target);
    size_t n = size * count;
    // For an empty block 0 is the full count, so this return is not a failure.
    if (n == 0) return 0;
    if (response->length + n > kBodyMax) return 0;
    if (response->length + n > response->capacity) {
        // The first block sets the capacity to its own size, and after that it doubles. With 1000
        // bytes held and 1500 arriving, 2500 are needed, so 1000 goes to 2000 and then 4000.
        size_t capacity = response->capacity ? response->capacity : n;
        while (capacity < response->length + n) capacity *= 2;
        // The result goes to its own variable: when realloc fails the old block is still valid,
        // and http_response_free must be able to release it.
        void* grown = std::realloc(response->body, capacity);
        // A block the buffer cannot take ends the transfer as a read error.
        if (!grown) return 0;
        response->body = static_cast<char*>(grown);
        response->capacity = capacity;
    }
    std::memcpy(response->body + response->length, data, n);
    response->length += n;
    return n;
}

int code_of(CURLcode result, const HttpRequest* request) {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    // set_up limits the connecting phase and not the whole transfer, so a timeout reported by curl
    // belongs with the connection errors. The overall deadline is kept by http_response_wait.
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        return HTTP_CONNECTION_ERROR;
    case CURLE_SEND_ERROR:
        // Without a body there was nothing of the program's to write, so the failure counts as one
        // of the connection.
        return request->has_body ? HTTP_WRITE_ERROR : HTTP_CONNECTION_ERROR;
    case CURLE_READ_ERROR:
    case CURLE_UPLOAD_FAILED:
        return HTTP_WRITE_ERROR;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return HTTP_PROTOCOL_ERROR;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    // Named from curl's side: it could not hand over received data because write_body refused it.
    // To the program that is a failed read.
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_OUT_OF_MEMORY:
        return HTTP_READ_ERROR;
    default:
        return HTTP_GENERIC_ERROR;
    }
}

int status_so_far(const HttpRequest* request) {
    long status = 0;
    // curl gives 0 until a status line has arrived, so 0 here means no status yet.
    if (lib.easy_getinfo(request->easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    return status > 0 && status < 1000 ? static_cast<int>(status) : 0;
}

// On failure the handles made so far stay in the request, and http_request_create passes it to
// http_request_free.
bool set_up(HttpRequest* r) {
    r->easy = lib.easy_init();
    if (!r->easy) return false;
    for (const std::string& line : http_request_header_lines(r)) {
        // slist_append returns null on failure without freeing the old list, so header_list is
        // replaced only after the check.
        curl_slist* grown = lib.slist_append(r->header_list, line.c_str());
        if (!grown) return false;
        r->header_list = grown;
    }
    // Headers curl would add of its own accord, which the request did not ask for.
    std::vector<const char*> unwanted;
    if (!has_header(r, "Accept")) unwanted.push_back("Accept:");
    if (!has_header(r, "Expect")) unwanted.push_back("Expect:");
    if (r->has_body && !has_header(r, "Content-Type")) unwanted.push_back("Content-Type:");
    for (const char* line : unwanted) {
        curl_slist* grown = lib.slist_append(r->header_list, line);
        if (!grown) return false;
        r->header_list = grown;
    }

    CURL* e = r->easy;
    bool ok = lib.easy_setopt(e, CURLOPT_URL, r->url.c_str()) == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Redirects are held to the same two protocols, so a server cannot send the client on to a
    // file: or ftp: address.
    ok = ok && lib.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // easy_setopt is variadic and reads a long for such options, hence 1L here and the cast for
    // the timeout; a plain int would be read wrongly on some platforms.
    ok = ok && lib.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    // An empty proxy string makes curl ignore proxy variables in the environment, such as
    // http_proxy; "*" below exempts all hosts as well.
    ok = ok && lib.easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_NOPROXY, "*") == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_USERAGENT, r->user_agent.c_str()) == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // 2 requires the certificate to carry the name of the host asked for; the line above checks
    // its chain of trust.
    ok = ok && lib.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // Keeps curl from using signals for its timeouts, which could disturb the rest of the process.
    ok = ok && lib.easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK;
    // A timeout of 0 or less leaves curl's own connection limit in force.
    if (r->timeout_ms > 0) ok = ok && lib.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r->timeout_ms)) == CURLE_OK;
    ok = ok && lib.easy_setopt(e, CURLOPT_HTTPHEADER, r->header_list) == CURLE_OK;
    // The matching WRITEDATA is set in http_request_start, since the response does not exist yet.
    ok = ok && lib.easy_setopt(e, CURLOPT_WRITEFUNCTION, write_body) == CURLE_OK;
    if (r->method == "GET" && !r->has_body) {
        ok = ok && lib.easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    } else {
        // Methods other than POST borrow the POST machinery and change just the name: a PUT with 5
        // bytes goes out as PUT with a content length of 5. A GET that has a body comes this way
        // too.
        if (r->method != "POST") ok = ok && lib.easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->method.c_str()) == CURLE_OK;
        ok = ok && lib.easy_setopt(e, CURLOPT_POST, 1L) == CURLE_OK;
        // The explicit size lets a body contain zero bytes; curl would otherwise stop at the first
        // one.
        ok = ok && lib.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size())) == CURLE_OK;
        ok = ok && lib.easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data()) == CURLE_OK;
    }
    return ok;
}

}  // namespace

bool http_client_available() {
    // Initialised once, even with several threads calling. A failed load is remembered as well and
    // not tried again.
    static const bool loaded = load_curl();
    return loaded;
}

HttpRequest* http_request_create(const std::string& url, const std::vector<HttpOption>& options) {
    // Availability has to come first, because url_is_usable already calls through lib. A null
    // result does not say which of the two failed.
    if (!http_client_available() || !url_is_usable(url)) return nullptr;
    auto* r = new HttpRequest;
    r->url = url;
    // Options apply in order, so a later method, timeout, body or user agent replaces an earlier
    // one, while headers add up: A then B is stored as B, A.
    for (const HttpOption& o : options) {
        switch (o.kind) {
        case HttpOption::Method: r->method = o.text; break;
        case HttpOption::Timeout: r->timeout_ms = o.number; break;
        case HttpOption::Header: r->headers.insert(r->headers.begin(), {o.text, o.value}); break;
        case HttpOption::Body:
            r->body = o.text;
            r->has_body = true;
            break;
        case HttpOption::UserAgent: r->user_agent = o.text; break;
        }
    }
    if (!set_up(r)) {
        http_request_free(r);
        return nullptr;
    }
    return r;
}

std::vector<std::string> http_request_header_lines(const HttpRequest* request) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : request->headers)
        // "Name:" alone would tell curl to drop the header; "Name;" sends it empty.
        lines.push_back(value.empty() ? name + ";" : name + ":" + value);
    return lines;
}

// Prepares the transfer without moving any data; that starts in http_response_wait. A failure
// comes back as a response already complete, never as null. The response keeps a pointer to the
// request, which must therefore outlive any waiting on it.
HttpResponse* http_request_start(HttpRequest* request) {
    auto* response = new HttpResponse{request, 0, false, nullptr, 0, 0};
    lib.easy_setopt(request->easy, CURLOPT_WRITEDATA, response);
    request->multi = lib.multi_init();
    if (!request->multi || lib.multi_add_handle(request->multi, request->easy) != CURLM_OK) {
        if (request->multi) lib.multi_cleanup(request->multi);
        // Cleared so that http_request_free does not clean up the same handle again.
        request->multi = nullptr;
        response->code = HTTP_CONNECTION_ERROR;
        response->complete = true;
    }
    return response;
}

// Returns true once the transfer has ended, well or badly, and false when the deadline passes
// first. The transfer is then left in place, so a later call carries on where this one stopped.
bool http_response_wait(HttpResponse* response, int deadline_ms) {
    using Clock = std::chrono::steady_clock;
    HttpRequest* r = response->request;
    const auto start = Clock::now();
    while (!response->complete) {
        int running = 0;
        // Does what can be done now without blocking; the waiting happens in multi_poll below.
        if (lib.multi_perform(r->multi, &running) != CURLM_OK) {
            response->code = HTTP_GENERIC_ERROR;
            response->complete = true;
            break;
        }
        int left = 0;
        while (CURLMsg* message = lib.multi_info_read(r->multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURLcode result = message->data.result;
            // An HTTP error status is still a finished transfer for curl, so a 404 arrives as
            // CURLE_OK and code becomes 404.
            response->code = result == CURLE_OK ? status_so_far(r) : code_of(result, r);
            response->complete = true;
        }
        if (response->complete) break;
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (waited > deadline_ms) {
            // The status line can arrive well before the body ends, so after a timeout code may
            // already be 200 while complete is still false.
            if (response->code == 0) response->code = status_so_far(r);
            return false;
        }
        // At most 50 ms per round, less near the end: with a deadline of 100 and 98 waited, min(3,
        // 50) gives 3. The added 1 keeps the wait above 0 when both are equal, so the loop does
        // not spin. Socket activity ends the poll early.
        int poll_ms = static_cast<int>(std::min<long long>(deadline_ms - waited + 1, 50));
        lib.multi_poll(r->multi, nullptr, 0, poll_ms, nullptr);
    }
    return true;
}

// Leaves the request alone, which is freed separately. An unfinished transfer must not be driven
// any further afterwards, as write_body would still be given this pointer.
void http_response_free(HttpResponse* response) {
    if (!response) return;
    std::free(response->body);
    delete response;
}

void http_request_free(HttpRequest* request) {
    if (!request) return;
    if (request->multi) {
        // The easy handle leaves the multi handle before either is cleaned up, the order curl asks
        // for. The header list goes after the easy handle, which refers to it.
        if (request->easy) lib.multi_remove_handle(request->multi, request->easy);
        lib.multi_cleanup(request->multi);
    }
    if (request->easy) lib.easy_cleanup(request->easy);
    lib.slist_free_all(request->header_list);
    delete request;
}

// The texts are constants and must not be freed.
const char* http_error_text(int code) {
    switch (code) {
    case HTTP_CONNECTION_ERROR: return "Connection error";
    case HTTP_PROTOCOL_ERROR: return "Protocol error";
    case HTTP_READ_ERROR: return "Read error";
    case HTTP_WRITE_ERROR: return "Write error";
    case HTTP_GENERIC_ERROR: return "Generic error";
    default: return "Network error";
    }
}
