#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/automation/automation.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "tests/platform/automation/control_client.h"

namespace {

using nlohmann::json;


bool ok(const std::string& answer) {
    json parsed = json::parse(answer.empty() ? "{}" : answer, nullptr, false);
    return parsed.is_object() && parsed.value("ok", false);
}

class ControlSocket : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useVirtualClock();
        platform::resetWindowSystem();
        path = ::testing::TempDir() + "vux-socket-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string error;
        ASSERT_TRUE(platform::automation::startControlSocket(path, error)) << error;
    }
    void TearDown() override {
        platform::automation::stopControlSocket();
        platform::resetWindowSystem();
    }
    std::string path;
};

// Each connection keeps its own partial line: a request that arrives in pieces is put
// together while another client is answered in between.
TEST_F(ControlSocket, RequestsInPiecesAndTwoClientsAreAnsweredApart) {
    std::atomic<int> finished{0};
    std::string first;
    std::string second;
    std::atomic<bool> secondAnswered{false};
    std::thread slow([&] {
        ControlClient line(path);
        line.send("{\"op\":");
        while (!secondAnswered) std::this_thread::yield();
        line.send("\"events\"}\r\n");
        first = line.readLine();
        ++finished;
    });
    std::thread quick([&] {
        ControlClient line(path);
        line.send("{\"op\":\"events\"}\n");
        second = line.readLine();
        secondAnswered = true;
        ++finished;
    });
    platform::runUntil([&] { return finished == 2; }, 20000);
    slow.join();
    quick.join();
    EXPECT_TRUE(ok(first)) << first;
    EXPECT_TRUE(ok(second)) << second;
}

TEST_F(ControlSocket, AConnectionStaysUsableAfterAnOversizedLine) {
    std::atomic<bool> finished{false};
    std::string refused;
    std::string answered;
    std::thread client([&] {
        ControlClient line(path);
        line.send(std::string(platform::automation::kMaxRequestBytes + 10, 'x') + "\n");
        refused = line.readLine();
        line.send("{\"op\":\"events\"}\n");
        answered = line.readLine();
        finished = true;
    });
    platform::runUntil([&] { return finished.load(); }, 20000);
    client.join();
    EXPECT_FALSE(ok(refused)) << refused;
    EXPECT_NE(refused.find("too long"), std::string::npos) << refused;
    EXPECT_TRUE(ok(answered)) << answered;
}

// A request the UI thread never gets round to must not keep the server from stopping, and
// its client hears that it will get no answer.
TEST_F(ControlSocket, StoppingWhileARequestWaitsDoesNotHang) {
    std::string answer = "unset";
    std::thread client([&] {
        ControlClient line(path);
        line.send("{\"op\":\"events\"}\n");
        answer = line.readLine();
    });
    // Wait (without dispatching) until the request has reached the queue.
    MSG msg;
    for (int i = 0; i < 20000 && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    platform::automation::stopControlSocket();
    client.join();
    EXPECT_FALSE(ok(answer)) << answer;
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    // The request left in the queue is dropped harmlessly.
    platform::runUntilIdle();
}

}  // namespace
