// What the AI link's tests share: a call as the pipe server makes it, the
// run services that feed the build hooks, and the readers of a tool result.
#pragma once

#include "../run/RunTestSupport.h"
#include "ai/uMcpTools.h"
#include "shell/uRunController.h"

class TestCall : public TMcpCall {
public:
    void BeginAsync(std::int32_t ms) override {
        async = true;
        if (ms > 0) limit = ms;
    }
    void Complete(McpJson r) override {
        if (answered || !async) return;
        answered = true;
        result = std::move(r);
    }
    bool Answered() const override { return answered; }
    bool async = false, answered = false;
    int limit = 0;
    McpJson result;
};

// A tool through the dispatcher, waiting for a late answer.
inline McpJson RunTool(const std::string& name, const McpJson& args = McpJson::object()) {
    auto call = std::make_shared<TestCall>();
    McpJson r = McpDispatchTool(name, args, call);
    if (!r.is_null()) return r;
    EXPECT_TRUE(call->async);
    EXPECT_TRUE(WaitUntil([&] { return call->answered; }, 60000)) << name;
    return call->result;
}

inline QString Text(const McpJson& r) { return QString::fromStdString(r["content"][0]["text"].get<std::string>()); }
inline bool IsError(const McpJson& r) { return r.value("isError", false); }

// The main window's forwarding of the run controller's AI hooks.
class LinkServices : public TRunServices {
public:
    void McpOnBuildStarted() override { ::McpOnBuildStarted(); }
    void McpOnBuildMessage(const QString& t, const QString& f, std::int32_t l, std::int32_t c, const QString& m) override {
        ::McpOnBuildMessage(t, f, l, c, m);
    }
    void McpOnBuildFinished(bool s, std::int32_t e, std::int32_t w) override { ::McpOnBuildFinished(s, e, w); }
    QString McpClientLogTag() override { return ::McpClientLogTag(); }
};
