// Runs a client call and describes how it ended, so a table can state the
// expected end as text: "ok", or the exception class and its message
// ("EServerError: 550 no such user").
#pragma once

#include <functional>
#include <string>

#include "mail/errors.h"
#include "platform/exceptions.h"
#include "transport/errors.h"

namespace transport_test {

inline std::string Outcome(const std::function<void()>& call) {
  try {
    call();
    return "ok";
  } catch (const transport::EServerError& e) {
    return std::string("EServerError: ") + e.what();
  } catch (const transport::ESocketError& e) {
    return std::string("ESocketError: ") + e.what();
  } catch (const transport::ETimedOutError& e) {
    return std::string("ETimedOutError: ") + e.what();
  } catch (const transport::ECanceledError& e) {
    return std::string("ECanceledError: ") + e.what();
  } catch (const mail::EMessageError& e) {
    return std::string("EMessageError: ") + e.what();
  } catch (const platform::EConvertError& e) {
    return std::string("EConvertError: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
}

}  // namespace transport_test
