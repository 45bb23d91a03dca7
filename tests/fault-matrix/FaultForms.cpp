/*
 * Turns each named form of network failure into behaviour of a fake HTTP server and keeps score of
 * how the tested code copes. A test starts the helper, arranges one form on its server, exercises
 * the subject, heals the server and records the outcome. Most forms become a single Fault matching
 * every path; the refused one stops the server instead, and its port is remembered for healing. A
 * second server stands in for a foreign host that redirects lead to. The score is shared by the
 * whole process and printed after the last test.
 */
#include "tests/fault-matrix/FaultForms.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Tavrel::Tools;
using namespace std::chrono_literals;

namespace Tavrel::Testing::Faults {

const char *formName(Form form)
{
    switch (form) {
    case Form::Refused: return "Refused";
    case Form::ResetBeforeReply: return "ResetBeforeReply";
    case Form::ResetMidBody: return "ResetMidBody";
    case Form::StallAfterHeaders: return "StallAfterHeaders";
    case Form::Drip: return "Drip";
    case Form::Unauthorized: return "Unauthorized";
    case Form::NotFound: return "NotFound";
    case Form::Html500: return "Html500";
    case Form::Proxy502: return "Proxy502";
    case Form::NotJson: return "NotJson";
    case Form::WrongShape: return "WrongShape";
    case Form::DamagedGzip: return "DamagedGzip";
    case Form::GzipBomb: return "GzipBomb";
    case Form::Length2GB: return "Length2GB";
    case Form::Nested100k: return "Nested100k";
    case Form::RedirectLoop: return "RedirectLoop";
    case Form::RedirectElsewhere: return "RedirectElsewhere";
    }
    return "Unknown";
}

// Kept by hand beside the switches in formName() and arrange(): a new form left out here is not
// tried by tests that walk this list.
const std::vector<Form> &allForms()
{
    static const std::vector<Form> forms{
        Form::Refused,     Form::ResetBeforeReply, Form::ResetMidBody, Form::StallAfterHeaders, Form::Drip,
        Form::Unauthorized, Form::NotFound,        Form::Html500,      Form::Proxy502,          Form::NotJson,
        Form::WrongShape,  Form::DamagedGzip,      Form::GzipBomb,     Form::Length2GB,         Form::Nested100k,
        Form::RedirectLoop, Form::RedirectElsewhere};
    return forms;
}

bool waitsOutALimit(Form form)
{
    return form == Form::StallAfterHeaders || form == Form::Drip;
}

FaultForms::FaultForms()
{
    // Any path gets a sign-in page with status and type of an ordinary HTML answer, as a network's
    // login portal would give, so a client that follows the redirect meets HTML where it expects
    // JSON.
    m_elsewhere.route("GET", QStringLiteral("{*rest}"), [](const FakeRequest &) {
        return FakeResponse::html("<html><body><form>Sign in to the network</form></body></html>");
    });
    for (const QByteArray &method : {QByteArrayLiteral("POST"), QByteArrayLiteral("PUT"), QByteArrayLiteral("DELETE")})
        m_elsewhere.route(method, QStringLiteral("{*rest}"), [](const FakeRequest &) {
            return FakeResponse::html("<html><body>Sign in to the network</body></html>");
        });
}

// Has to succeed before RedirectElsewhere is arranged, because that form builds its target from
// this server's base URL.
bool FaultForms::start()
{
    return m_elsewhere.start();
}

// Adds to the faults already on the server without clearing them, so call heal() between two
// forms.
void FaultForms::arrange(FakeHttpServer &http, Form form)
{
    Fault fault;
    const auto replyWith = [&fault](int status, const QByteArray &body, const QByteArray &type) {
        fault.status = status;
        fault.body = body;
        fault.contentType = type;
    };
    switch (form) {
    case Form::Refused:
        // Read before stop(), so that heal() can bring the server back on the port the client
        // already knows. No fault is added, as nothing is left to answer.
        m_port = http.port();
        http.stop();
        return;
    case Form::ResetBeforeReply:
        fault.dropConnection = true;
        fault.reset = true;
        break;
    case Form::ResetMidBody:
        fault.truncateBodyAt = 1;
        fault.reset = true;
        break;
    case Form::StallAfterHeaders:
        fault.stallAfterHeaders = true;
        break;
    case Form::Drip:
        fault.dripInterval = 1s;
        break;
    case Form::Unauthorized:
        replyWith(401, R"({"error":"This API is protected and requires login or an API Key."})", "application/json");
        break;
    case Form::NotFound:
        replyWith(404, "<html><body><h1>404 Not Found</h1></body></html>", "text/html");
        break;
    case Form::Html500:
        replyWith(500, "<!DOCTYPE html><html><body><h1>Internal Server Error</h1><pre>at line 42</pre></body></html>",
                  "text/html; charset=utf-8");
        break;
    case Form::Proxy502:
        replyWith(502, "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway"
                       "</h1></center><hr><center>nginx</center></body></html>",
                  "text/html");
        fault.reason = "Bad Gateway";
        break;
    case Form::NotJson:
        // The header promises JSON and the body breaks the promise, so only parsing can reveal the
        // fault. WrongShape goes one step further: it parses, but is a mixed array.
        replyWith(200, "Everything is fine, this is not JSON.", "application/json");
        break;
    case Form::WrongShape:
        replyWith(200, R"([1, "two", null, {"three": [3]}])", "application/json");
        break;
    case Form::DamagedGzip:
        fault.encoding = "gzip";
        fault.damageBody = true;
        break;
    case Form::GzipBomb:
        fault.transform = [](FakeResponse response) {
            // Static, so the gigabyte of zeros (1 << 30 = 1073741824 bytes) is compressed once,
            // when a request first needs it, and reused for later ones.
            static const QByteArray bomb = gzipOfZeros(qint64(1) << 30);
            response.status = 200;
            response.body = bomb;
            response.setHeader("Content-Type", "application/json");
            response.setHeader("Content-Encoding", "gzip");
            return response;
        };
        break;
    case Form::Length2GB:
        // 2 << 30 is 2147483648, one more than a signed 32-bit integer can hold. The cast comes
        // before the shift, which would otherwise overflow an int.
        fault.declaredLength = qint64(2) << 30;
        break;
    case Form::Nested100k:
        // Well-formed, with every bracket closed, so it tests the depth of 100000 rather than the
        // syntax; a parser that recurses per level may run out of stack.
        replyWith(200, QByteArray(100'000, '[') + QByteArray(100'000, ']'), "application/json");
        break;
    case Form::RedirectLoop:
        // The fault matches every path, /api/loop too, so following the redirect leads to the same
        // redirect again.
        fault.redirectTo = QStringLiteral("/api/loop");
        break;
    case Form::RedirectElsewhere:
        fault.redirectTo = m_elsewhere.baseUrl().toString() + QStringLiteral("api/archives");
        break;
    }
    http.addFault({}, QStringLiteral("*"), fault);
}

// Pass the form last given to arrange(): only Refused stopped the server, and only then does
// m_port hold the port to reopen. False means the restart failed.
bool FaultForms::heal(FakeHttpServer &http, Form form)
{
    http.clearFaults();
    if (form == Form::Refused)
        return http.start(m_port);
    return true;
}

namespace {

struct Tally
{
    int cases = 0;
    int failures = 0;
};

Tally &tally()
{
    static Tally t;
    return t;
}

class BarPrinter : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::printf("bar: fault_matrix_failures = %d (goal == 0), cases tried = %d\n", tally().failures,
                    tally().cases);
        std::fflush(stdout);
    }
};

// Runs during static initialization, ahead of RUN_ALL_TESTS(), which calls TearDown() once the
// tests are over. GoogleTest takes ownership, so the object must not be deleted here.
[[maybe_unused]] const auto *const barPrinter = ::testing::AddGlobalTestEnvironment(new BarPrinter);

} // namespace

// An empty problem counts as a pass. ADD_FAILURE() marks the running test as failed without
// leaving it, so a loop over forms goes on to the next case.
void recordCase(Form form, const char *subject, const std::string &problem)
{
    ++tally().cases;
    if (problem.empty())
        return;
    ++tally().failures;
    std::printf("failed: %s / %s: %s\n", formName(form), subject, problem.c_str());
    std::fflush(stdout);
    ADD_FAILURE() << formName(form) << " / " << subject << ": " << problem;
}

} // namespace Tavrel::Testing::Faults
