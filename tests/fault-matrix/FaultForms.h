#pragma once

#include "tools/FakeServer/FakeHttpServer.h"

#include <string>
#include <vector>

namespace Tavrel::Testing::Faults {

// The ways a server, or the road to it, fails.
enum class Form {
    Refused,
    ResetBeforeReply,
    ResetMidBody,
    StallAfterHeaders,
    Drip,
    Unauthorized,
    NotFound,
    Html500,
    Proxy502,
    NotJson,
    WrongShape,
    DamagedGzip,
    GzipBomb,
    Length2GB,
    Nested100k,
    RedirectLoop,
    RedirectElsewhere,
};

[[nodiscard]] const char *formName(Form form);
[[nodiscard]] const std::vector<Form> &allForms();
// The forms whose wait is the program's own time limit (100 s).
[[nodiscard]] bool waitsOutALimit(Form form);

// Puts one form on a fake server and takes it off again. Holds the other origin that a redirect leads to, which
// answers everything with a sign-in page.
class FaultForms
{
public:
    FaultForms();
    [[nodiscard]] bool start();
    void arrange(Tools::FakeHttpServer &http, Form form);
    // False when the server could not be had back on its port.
    [[nodiscard]] bool heal(Tools::FakeHttpServer &http, Form form);
    [[nodiscard]] Tools::FakeHttpServer &elsewhere() { return m_elsewhere; }

private:
    Tools::FakeHttpServer m_elsewhere;
    quint16 m_port = 0;
};

// Counts one case towards "bar: fault_matrix_failures = N (goal == 0)", printed when the runner ends; a problem
// (empty: none) also fails the running test.
void recordCase(Form form, const char *subject, const std::string &problem);

} // namespace Tavrel::Testing::Faults
