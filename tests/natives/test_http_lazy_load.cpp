// libcurl is loaded by the first request, not at start-up. The check runs in a
// fresh process (a death test that re-executes this program), since any other
// Http test that ran before it in the same process has loaded it already.
#include "natives/http_client.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr const char* kBody = "loaded on demand";

// Answers one connection on 127.0.0.1 with a fixed 200 response.
class OneShotServer {
public:
    OneShotServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer() {
        if (thread_.joinable()) {
            // Unblocks accept when no request came.
            shutdown(listener_, SHUT_RDWR);
            thread_.join();
        }
        if (listener_ >= 0) close(listener_);
    }
    int port() const { return port_; }

private:
    void serve() {
        int peer = accept(listener_, nullptr, nullptr);
        if (peer < 0) return;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = read(peer, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(std::string(kBody).size()) +
                               "\r\nConnection: close\r\n\r\n" + kBody;
        ssize_t sent = write(peer, response.data(), response.size());
        (void)sent;
        close(peer);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

bool curl_is_loaded() {
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// 0 when all went as it should, else a code and a line on standard error.
int request_loads_curl() {
    if (curl_is_loaded()) {
        std::fprintf(stderr, "libcurl was loaded before any request\n");
        return 1;
    }
    OneShotServer server;
    if (server.port() == 0) {
        std::fprintf(stderr, "the local server did not start\n");
        return 2;
    }
    HttpRequest* request = http_request_create("http://127.0.0.1:" + std::to_string(server.port()) + "/", {});
    if (!request) {
        std::fprintf(stderr, "the request could not be set up\n");
        return 3;
    }
    HttpResponse* response = http_request_start(request);
    bool finished = http_response_wait(response, 10000);
    std::string body = response->body ? std::string(response->body, response->length) : "";
    int code = response->code;
    http_response_free(response);
    http_request_free(request);
    if (!finished || code != 200 || body != kBody) {
        std::fprintf(stderr, "the request failed: code %d, body \"%s\"\n", code, body.c_str());
        return 4;
    }
    if (!curl_is_loaded()) {
        std::fprintf(stderr, "libcurl is not loaded after a request\n");
        return 5;
    }
    return 0;
}

TEST(HttpLazyLoad, FirstRequestLoadsCurl) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(request_loads_curl()), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
