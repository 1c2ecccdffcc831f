#include "json/value.h"

namespace montavo::json {

Value::Value(std::int64_t i) {
    if (i >= 0) data_ = static_cast<std::uint64_t>(i);
    else data_ = i;
}
Value::Value(Object o) : data_(std::move(o)) {}
double Value::as_double() const { return 0.0; }
const Value* Value::find(std::string_view) const { return nullptr; }
Result<Value> parse(std::string_view) { return fail("not yet"); }
std::string describe(const Value&) { return {}; }
std::string describe_string(std::string_view) { return {}; }
void append_quoted(std::string&, std::string_view) {}
std::string quote(std::string_view) { return {}; }
void append_float(std::string&, double) {}
std::string float_text(double) { return {}; }
std::string write_compact(const Value&) { return {}; }

}  // namespace montavo::json
