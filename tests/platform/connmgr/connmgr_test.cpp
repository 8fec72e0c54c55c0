/*
 * Checks the connection manager calls against two backends: the default one, and a ScriptedBackend
 * that each scripted test installs with setBackend before its first call. A request goes through
 * the same path in each case: establish it, wait for a status change, read the status, release the
 * handle. A StopSignal is the other way out of a wait. The installed backend is shared by the free
 * functions, so the fixture has to put it back after each test.
 */
#include "platform/connmgr/connmgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

namespace {

using vux::connmgr::ScriptedBackend;
using vux::connmgr::StopSignal;
using vux::connmgr::WaitResult;

CONNMGR_CONNECTIONINFO requestInfo(DWORD flags)
{
    // The braces zero the fields that are not set below, so a recorded request holds no stray
    // values.
    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = kConnectionInfoSize;
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = flags;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.guidDestNet = kInternetDestination;
    return info;
}

class ConnMgrTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves a test early, so a script never answers the calls of the
    // next test.
    void TearDown() override { vux::connmgr::setBackend(nullptr); }
};

TEST_F(ConnMgrTest, DefaultBackendIsConnectedAtOnceAndAStopEndsTheNextWait)
{
    GUID destination{};
    ASSERT_EQ(ConnMgrMapURL(u"http://www.example.com/", &destination, nullptr), S_OK);
    EXPECT_EQ(std::memcmp(&destination, &kInternetDestination, sizeof destination), 0);

    CONNMGR_CONNECTIONINFO info = requestInfo(0);
    HANDLE connection = nullptr;
    ASSERT_EQ(ConnMgrEstablishConnection(&info, &connection), S_OK);
    ASSERT_NE(connection, nullptr);
    StopSignal stop;
    // Nothing is signalled before this wait: the default backend has its one change ready as soon
    // as the request exists, and this wait uses it up.
    EXPECT_EQ(vux::connmgr::waitForStatusChange(connection, stop), WaitResult::StatusChanged);
    DWORD status = 0;
    EXPECT_EQ(ConnMgrConnectionStatus(connection, &status), S_OK);
    EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);

    // No further change comes: only the stop request ends the wait.
    auto waiting = std::async(std::launch::async, [&] { return vux::connmgr::waitForStatusChange(connection, stop); });
    // A wait still blocked after 50 ms shows that the first change was consumed and not reported
    // twice.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // This has to come before get(), which would otherwise block on a wait that nothing ends.
    stop.signal();
    EXPECT_EQ(waiting.get(), WaitResult::Stopped);
    EXPECT_TRUE(stop.signalled());

    PROXY_CONFIG proxy{};
    proxy.dwType = CONNMGR_FLAG_PROXY_HTTP;
    EXPECT_EQ(ConnMgrProviderMessage(connection, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0,
                                     reinterpret_cast<BYTE*>(&proxy), sizeof proxy),
              E_NOTIMPL);

    EXPECT_EQ(ConnMgrReleaseConnection(connection, 1), S_OK);
    // The release ends the life of the handle value, so from here on a query reports an invalid
    // argument.
    EXPECT_EQ(ConnMgrConnectionStatus(connection, &status), E_INVALIDARG);
    // The first signal is still set, and a wait on it could end as Stopped. With a fresh one,
    // Failed can only come from the released handle.
    StopSignal other;
    EXPECT_EQ(vux::connmgr::waitForStatusChange(connection, other), WaitResult::Failed);
}

TEST_F(ConnMgrTest, ScriptedBackendPlaysOneStatusPerSignalAndRecordsTheCalls)
{
    auto script = std::make_shared<ScriptedBackend>();
    vux::connmgr::setBackend(script);
    GUID destination{};
    EXPECT_EQ(ConnMgrMapURL(u"http://a.example/", &destination, nullptr), S_OK);

    // Statuses pushed before the request are kept for it.
    script->push(CONNMGR_STATUS_WAITINGCONNECTION);
    CONNMGR_CONNECTIONINFO info = requestInfo(CONNMGR_FLAG_PROXY_HTTP);
    HANDLE connection = nullptr;
    ASSERT_EQ(ConnMgrEstablishConnection(&info, &connection), S_OK);
    script->push(CONNMGR_STATUS_WAITINGFORNETWORK);
    script->push(CONNMGR_STATUS_CONNECTED);
    script->pushQueryFailure(E_FAIL);
    script->push(CONNMGR_STATUS_DISCONNECTED);

    // Both vectors are filled by the worker and read here only after thread.get(), so they need no
    // lock.
    std::vector<DWORD> seen;
    std::vector<HRESULT> results;
    auto thread = std::async(std::launch::async, [&] {
        StopSignal stop;
        while (vux::connmgr::waitForStatusChange(connection, stop) == WaitResult::StatusChanged) {
            // Starts as a value that is not DISCONNECTED, so a failed query that leaves it
            // untouched does not end the loop.
            DWORD status = 0xFFFF;
            HRESULT result = ConnMgrConnectionStatus(connection, &status);
            results.push_back(result);
            // A failed query still uses up one change but adds no status, which is why four
            // statuses stand against five results below.
            if (SUCCEEDED(result)) {
                seen.push_back(status);
            }
            if (status == CONNMGR_STATUS_DISCONNECTED) {
                ConnMgrReleaseConnection(connection, 1);
                return;
            }
        }
    });
    ASSERT_TRUE(script->waitReleased(1));
    thread.get();
    EXPECT_TRUE(script->waitConsumed());
    // The four pushed statuses in push order. The failure sat between 0x10 and 0x20, so it shows
    // only as the fourth entry of the results.
    EXPECT_EQ(seen, (std::vector<DWORD>{0x40, 0x42, 0x10, 0x20}));
    EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_OK, S_OK, E_FAIL, S_OK}));
    EXPECT_EQ(script->releaseCaches(), std::vector<LONG>{1});
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(script->establishCalls().size(), 1u);
    const CONNMGR_CONNECTIONINFO recorded = script->establishCalls()[0];
    EXPECT_EQ(recorded.cbSize, 64u);
    EXPECT_EQ(recorded.dwFlags, CONNMGR_FLAG_PROXY_HTTP);
    EXPECT_EQ(recorded.dwPriority, 0x8000u);
    EXPECT_EQ(script->mapUrlCalls(), std::vector<std::u16string>{u"http://a.example/"});
}

TEST_F(ConnMgrTest, ScriptedFailuresAreReturnedByTheCalls)
{
    auto script = std::make_shared<ScriptedBackend>();
    vux::connmgr::setBackend(script);
    script->setMapUrlResult(E_INVALIDARG);
    GUID destination{};
    EXPECT_EQ(ConnMgrMapURL(u"http://a.example/", &destination, nullptr), E_INVALIDARG);
    script->setEstablishResult(E_FAIL);
    CONNMGR_CONNECTIONINFO info = requestInfo(0);
    // Starts non-null so that the check below proves the failed call itself writes nullptr.
    HANDLE connection = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(ConnMgrEstablishConnection(&info, &connection), E_FAIL);
    EXPECT_EQ(connection, nullptr);
    // A refused request is still recorded, but it gives no handle and so leaves nothing to
    // release.
    EXPECT_EQ(script->establishCalls().size(), 1u);
    EXPECT_TRUE(script->releaseCaches().empty());
}

} // namespace
