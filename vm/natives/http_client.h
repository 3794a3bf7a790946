// A small HTTP client for the Http module, over libcurl, which is loaded at
// the first request.
//
// A request is made from a URL and a list of options applied in order, then
// started; the transfer runs while the caller waits with a deadline. Each
// request has its own connection (nothing is reused between requests), never
// goes through a proxy, verifies TLS certificates and follows redirects
// within http and https.
//
// Response codes: an HTTP status when positive, a client error when negative
// (the HTTP_* codes below), 0 before anything is known.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum : int {
    HTTP_CONNECTION_ERROR = -1,
    HTTP_PROTOCOL_ERROR = -2,
    HTTP_READ_ERROR = -3,
    HTTP_WRITE_ERROR = -4,
    HTTP_GENERIC_ERROR = -5,
};

constexpr const char* kHttpUserAgent = "KIVO/0.89.0";
constexpr int kHttpDefaultTimeoutMs = 5000;

struct HttpOption {
    enum Kind { Method, Timeout, Header, Body, UserAgent } kind;
    std::string text;   // method, header name, body or user agent
    std::string value;  // header value
    int number = 0;     // timeout in milliseconds
};

struct HttpRequest;

struct HttpResponse {
    HttpRequest* request;
    int code;
    bool complete;
    char* body;       // C library memory; null while empty
    size_t length;
    size_t capacity;
};

// Loads libcurl the first time it is called, on any thread; false, then and
// ever after, when it cannot be loaded.
bool http_client_available();
// Null when the URL is not an http or https URL with a host, or when libcurl
// is not available.
HttpRequest* http_request_create(const std::string& url, const std::vector<HttpOption>& options);
// The request's headers in the order they are sent.
std::vector<std::string> http_request_header_lines(const HttpRequest* request);
// Starts the transfer; the response is complete at once when it cannot start.
HttpResponse* http_request_start(HttpRequest* request);
// Drives the transfer until it completes or deadline_ms have passed; false on
// the deadline. A request stopped by its deadline is cut off, and both records
// may still be freed.
bool http_response_wait(HttpResponse* response, int deadline_ms);
void http_response_free(HttpResponse* response);
void http_request_free(HttpRequest* request);

// The module's text for a response code: the client errors' own texts, else
// "Network error".
const char* http_error_text(int code);
