#include "module_calls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <vector>

extern char** environ;

namespace {

// Starts a program with its arguments (no shell); returns its pid, or -1.
// With out set, the program's standard output is readable there.
pid_t start(const std::vector<std::string>& args, int* out = nullptr) {
    // The pointers refer to the strings in args, so args has to outlive the spawn call.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (out && pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno. After a failure pid has no
    // defined content, so it is set back to -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        // The parent must drop its copy of the write end: while that stays open, a read would wait
        // forever after the child has exited instead of seeing the end. The read end now belongs
        // to the caller, even when the spawn failed.
        close(fds[1]);
        *out = fds[0];
    }
    return pid;
}

// A death by signal counts as failure, like a nonzero exit code. The test of pid comes first
// because waitpid with -1 would wait for any child, a running LocalServer included.
bool run_to_end(const std::vector<std::string>& args) {
    pid_t pid = start(args);
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool have_program(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    // With PATH "/a:/b" the first pass has start 0 and end 2 and tries /a/name, the second has
    // start 3 and end 5 and tries /b/name; start then becomes 6, past the size of 5, and the loop
    // ends.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The local peer of these tests, stopped with the test.
class LocalServer {
public:
    // Blocks until the server has printed a line or closed its output, so no request goes out
    // before the port is known. A server that ends without printing leaves line empty and the port
    // at 0, which SetUp and the TLS test check for.
    explicit LocalServer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"python3", std::string(KIVO_TEST_DATA) + "/http_server.py"};
        args.insert(args.end(), extra.begin(), extra.end());
        int out = -1;
        pid_ = start(args, &out);
        std::string line;
        char c;
        while (pid_ > 0 && read(out, &c, 1) == 1 && c != '\n') line += c;
        if (out >= 0) close(out);
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    ~LocalServer() {
        // The guard matters: kill with -1 would signal every process it is allowed to. waitpid
        // then collects the child, so it is gone when the destructor returns.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

bool is_error_value(Value v, int code) { return is_error(v) && as_error(v) == code; }

class HttpTest : public ModuleTest {
protected:
    // One server for the suite: starting Python is the slow part.
    static void SetUpTestSuite() { shared_server = new LocalServer(); }
    static void TearDownTestSuite() {
        delete shared_server;
        shared_server = nullptr;
    }
    void SetUp() override {
        ModuleTest::SetUp();
        http = use("Http");
        // A fatal failure in SetUp keeps the test body from running, so a missing server does not
        // show up as a series of failed requests.
        ASSERT_NE(server.port(), 0) << "the local server did not start";
    }
    Value get(const std::string& url) { return call(http, "get", {str(url)}); }
    int status() { return as_int(call(http, "status")); }
    std::string error() { return text_of(call(http, "error")); }
    // The request as the server saw it.
    nlohmann::json echoed(Value body) { return nlohmann::json::parse(text_of(body)); }
    // A list of pairs, not a map, because tests depend on the order of the headers.
    static std::vector<std::pair<std::string, std::string>> headers_of(const nlohmann::json& echo) {
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& h : echo["headers"]) list.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
        return list;
    }
    static int count_named(const nlohmann::json& echo, const char* name) {
        int n = 0;
        for (const auto& h : echo["headers"]) n += strcasecmp(h[0].get<std::string>().c_str(), name) == 0;
        return n;
    }

    static LocalServer* shared_server;
    // Bound when the fixture object is created, once per test. SetUpTestSuite has run by then, so
    // the pointer is set.
    const LocalServer& server = *shared_server;
    ObjModule* http = nullptr;
};

LocalServer* HttpTest::shared_server = nullptr;

TEST_F(HttpTest, StateBeforeAnyRequest) {
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(error(), "");
    EXPECT_TRUE(is_int_value(call(http, "timeout"), 10000));
    // A negative timeout is accepted and stored as 0.
    EXPECT_EQ(call(http, "timeout", {make_int(-5)}), TRUE_VAL);
    EXPECT_TRUE(is_int_value(call(http, "timeout"), 0));
}

TEST_F(HttpTest, AnyStatusReturnsTheBody) {
    EXPECT_EQ(text_of(get(server.url("/status/404"))), "status 404");
    EXPECT_EQ(status(), 404);
    EXPECT_EQ(error(), "");
    EXPECT_EQ(text_of(get(server.url("/status/500"))), "status 500");
    EXPECT_EQ(status(), 500);

    // Many blocks, NULs included, exactly as sent.
    Value bytes = get(server.url("/bytes"));
    ASSERT_TRUE(is_string(bytes));
    // 256 * 390 + 160 is 100000 bytes. Index 257 is 256 + 1 and holds 1; index 99850 lies in the
    // last 160 bytes and holds a NUL. A body cut at a NUL or short of its tail fails here.
    ASSERT_EQ(as_string(bytes)->length, 256u * 390 + 160);
    EXPECT_EQ(static_cast<unsigned char>(as_cstring(bytes)[257]), 1);
    EXPECT_EQ(as_cstring(bytes)[256 * 390 + 10], '\0');

    // Redirects are followed to their end.
    nlohmann::json echo = echoed(get(server.url("/redirect")));
    EXPECT_EQ(echo["path"], "/echo");
    EXPECT_EQ(status(), 200);
}

TEST_F(HttpTest, RequestHeaders) {
    EXPECT_EQ(call(http, "setHeader", {str("X-Key"), str("1")}), TRUE_VAL);
    EXPECT_EQ(call(http, "setHeader", {str("X-Key"), str("2")}), TRUE_VAL);   // replaces
    EXPECT_EQ(call(http, "setHeader", {str("x-key"), str("3")}), TRUE_VAL);   // another name
    EXPECT_EQ(call(http, "setHeader", {str("X-Empty"), str("")}), TRUE_VAL);
    nlohmann::json echo = echoed(get(server.url("/echo")));
    EXPECT_EQ(echo["method"], "GET");
    auto headers = headers_of(echo);
    // The last pair of the list goes first.
    std::vector<std::pair<std::string, std::string>> mine;
    for (const auto& h : headers)
        if (strncasecmp(h.first.c_str(), "x-", 2) == 0) mine.push_back(h);
    // Setting X-Key twice leaves one entry, with the later value in the earlier place. The list is
    // thus X-Key, x-key, X-Empty, and it arrives in reverse. The empty value must arrive as a
    // header, not vanish.
    EXPECT_EQ(mine, (std::vector<std::pair<std::string, std::string>>{{"X-Empty", ""}, {"x-key", "3"}, {"X-Key", "2"}}));
    EXPECT_EQ(count_named(echo, "User-Agent"), 1);
    for (const auto& h : headers) {
        if (h.first == "User-Agent") {
            EXPECT_EQ(h.second, "KIVO/0.89.0");
        }
    }
    EXPECT_EQ(count_named(echo, "Accept"), 0);  // nothing the program did not ask for

    EXPECT_EQ(call(http, "clearHeaders"), TRUE_VAL);
    echo = echoed(get(server.url("/echo")));
    EXPECT_EQ(count_named(echo, "x-key"), 0);
}

TEST_F(HttpTest, PostContentType) {
    nlohmann::json echo = echoed(call(http, "post", {str(server.url("/echo")), str("{\"a\":1}")}));
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["body"], "{\"a\":1}");
    // libcurl gives a post a form type of its own unless told otherwise; the count shows that the
    // JSON default replaces it and is not a second header.
    EXPECT_EQ(count_named(echo, "Content-Type"), 1);
    auto headers = headers_of(echo);
    for (const auto& h : headers) {
        if (h.first == "Content-Type") {
            EXPECT_EQ(h.second, "application/json");
        }
    }
    // The type added by post goes before the program's own headers.
    call(http, "setHeader", {str("X-A"), str("1")});
    echo = echoed(call(http, "post", {str(server.url("/echo")), str("b"), str("text/csv")}));
    headers = headers_of(echo);
    auto type = std::find_if(headers.begin(), headers.end(), [](auto& h) { return h.first == "Content-Type"; });
    auto xa = std::find_if(headers.begin(), headers.end(), [](auto& h) { return h.first == "X-A"; });
    ASSERT_NE(type, headers.end());
    EXPECT_EQ(type->second, "text/csv");
    EXPECT_LT(type - headers.begin(), xa - headers.begin());

    // An empty type sends none at all.
    echo = echoed(call(http, "post", {str(server.url("/echo")), str("b"), str("")}));
    // Zero means that libcurl's own default is held back too.
    EXPECT_EQ(count_named(echo, "Content-Type"), 0);
    // A Content-Type of the program's, in any case of letters, keeps the default out.
    call(http, "setHeader", {str("content-TYPE"), str("text/plain")});
    echo = echoed(call(http, "post", {str(server.url("/echo")), str("b")}));
    EXPECT_EQ(count_named(echo, "Content-Type"), 1);
    for (const auto& h : headers_of(echo)) {
        if (strcasecmp(h.first.c_str(), "content-type") == 0) {
            EXPECT_EQ(h.second, "text/plain");
        }
    }
    // The body ends at its first NUL.
    echo = echoed(call(http, "post", {str(server.url("/echo")), str(std::string("ab\0cd", 5))}));
    // The explicit length 5 is needed to get the NUL into the argument at all.
    EXPECT_EQ(echo["body"], "ab");
}

TEST_F(HttpTest, FailuresGiveNilWithStatusAndText) {
    for (const char* bad : {"example.com", "127.0.0.1/echo", "ftp://127.0.0.1/x", "http://", "not a url"}) {
        EXPECT_TRUE(is_nil(get(bad))) << bad;
        EXPECT_EQ(error(), "Invalid URL") << bad;
        EXPECT_EQ(status(), 0) << bad;
    }
    // A port held by a socket that does not listen refuses connections.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is 0, so the system chooses a free one and getsockname reads it back.
    // The socket stays open until the request is over, since closing it sooner would let another
    // program take the port.
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size), 0);
    Value refused = get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    close(holder);
    EXPECT_TRUE(is_nil(refused));
    // -1 marks a failure to connect, as opposed to 0 for an invalid URL or a request that timed
    // out.
    EXPECT_EQ(status(), -1);
    EXPECT_EQ(error(), "Connection error");
    // A later request clears both.
    EXPECT_TRUE(is_string(get(server.url("/echo"))));
    EXPECT_EQ(error(), "");
}

TEST_F(HttpTest, SilentServerTimesOutAfterTimeoutPlusOneSecond) {
    call(http, "timeout", {make_int(300)});
    auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(is_nil(get(server.url("/silent"))));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    // 300 ms plus 1 s is 1300 ms; the lower bound leaves 50 ms of slack and the upper one leaves
    // room for a busy machine.
    EXPECT_GE(ms, 1250);
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(error(), "Network error");
    // The abandoned request does not disturb the next one.
    EXPECT_TRUE(is_string(get(server.url("/echo"))));
}

// The opening request leaves status 404, which differs from the initial 0 and from a successful
// 200. A refused call that reset the state would show in the checks at the end.
TEST_F(HttpTest, MisuseReturnsErrorValuesAndChangesNothing) {
    get(server.url("/status/404"));
    // get reports a wrong kind of argument with the same code as a wrong count, whereas post and
    // setHeader tell the two apart.
    EXPECT_TRUE(is_error_value(call(http, "get", {make_int(5)}), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(http, "get"), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(http, "post", {str("u"), make_int(5)}), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_value(call(http, "post", {str("u")}), ERR_INVALID_ARG_NUMBER));
    // An explicit nil is not the same as leaving the type out, which gives the default.
    EXPECT_TRUE(is_error_value(call(http, "post", {str("u"), str("b"), NIL_VAL}), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_value(call(http, "setHeader", {str("a")}), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(http, "setHeader", {make_int(1), str("a")}), ERR_TYPE_MISMATCH));
    EXPECT_TRUE(is_error_value(call(http, "clearHeaders", {NIL_VAL}), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(http, "status", {NIL_VAL}), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(http, "error", {NIL_VAL}), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(http, "timeout", {make_int(1), make_int(2)}), ERR_INVALID_ARG_NUMBER));
    EXPECT_TRUE(is_error_value(call(http, "timeout", {make_float(1.0)}), ERR_TYPE_MISMATCH));
    // Header text that would end its line is refused, so data cannot add headers.
    EXPECT_TRUE(is_error_value(call(http, "setHeader", {str("X-A"), str("1\r\nX-Injected: 1")}), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_value(call(http, "post", {str(server.url("/echo")), str("b"), str("a/b\nX-Injected: 1")}),
                               ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_value(call(http, "setHeader", {str("X A"), str("1")}), ERR_INVALID_VALUE));
    EXPECT_TRUE(is_error_value(call(http, "setHeader", {str(""), str("1")}), ERR_INVALID_VALUE));
    EXPECT_EQ(status(), 404);
    EXPECT_EQ(error(), "");
    EXPECT_TRUE(is_int_value(call(http, "timeout"), 10000));
    nlohmann::json echo = echoed(get(server.url("/echo")));
    EXPECT_EQ(count_named(echo, "X-Injected"), 0);
}

TEST(HttpTls, SelfSignedCertificateIsRefused) {
    if (!have_program("openssl")) GTEST_SKIP() << "openssl is not installed: no certificate to test with";
    char pattern[] = "/tmp/kivo-tls-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    ASSERT_TRUE(run_to_end({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                            "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));
    {
        // The inner block ends the server before the directory with its certificate and key is
        // removed.
        LocalServer tls({"--tls", cert, key});
        ASSERT_NE(tls.port(), 0);
        init_vm();
        vm.gc_enabled = true;
        freeze_heap();
        ObjModule* http = use_native_module(native_module_index("Http", 4));
        Value get;
        ASSERT_TRUE(table_get(&http->members, make_obj(copy_string("get")), &get));
        // Marks where the call begins: the module goes to slots[0], the URL to slots[1], and the
        // count of 1 leaves the module out. Resetting stack_top to it drops both.
        Value* slots = vm.stack_top;
        push(make_obj(http));
        push(make_obj(copy_string(tls.url("/echo", "https").c_str())));
        Value result = as<ObjNative>(get)->function(1, slots);
        vm.stack_top = slots;
        EXPECT_TRUE(is_nil(result));
        Value status = NIL_VAL, error = NIL_VAL;
        ASSERT_TRUE(table_get(&http->members, make_obj(copy_string("status")), &status));
        ASSERT_TRUE(table_get(&http->members, make_obj(copy_string("error")), &error));
        push(make_obj(http));
        // A refused certificate is reported just like a refused connection, with -1 and the same
        // text.
        EXPECT_TRUE(is_int_value(as<ObjNative>(status)->function(0, slots), -1));
        EXPECT_EQ(text_of(as<ObjNative>(error)->function(0, slots)), "Connection error");
        vm.stack_top = slots;
        free_vm();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
