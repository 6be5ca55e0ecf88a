// Bridge messages as pages post them: what is refused, with which text, and what goes through.
#include <gtest/gtest.h>

#include "lib/frame/bridge.hpp"

using bridge::json;

namespace {

// The value a page's message must repeat exactly. The "secret2" row below starts with it and is
// still refused, so a matching prefix is not enough.
const std::string token = "secret";

// Gives the refusal's text, or an empty string when the message was accepted, so an accepted
// message fails the comparison instead of throwing from std::get.
std::string refusal(const bridge::Message& m) {
    auto* r = std::get_if<bridge::Refused>(&m);
    return r ? std::string(r->text) : "";
}

}  // namespace

// All of these get the same general text, so the answer does not tell the page which check stopped
// it. A wrong JSON type must end in a refusal too, although reading a number as a string would
// throw in the JSON library.
TEST(Bridge, MalformedMessagesAreRefusedWithoutThrowing) {
    const std::string unavailable(bridge::refused_text);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"token is a number", R"({"kind":"invoke","token":1,"name":"incoming"})"},
        {"token is an object", R"({"kind":"invoke","token":{"a":1},"name":"incoming"})"},
        {"token is null", R"({"kind":"invoke","token":null,"name":"incoming"})"},
        {"token missing", R"({"kind":"invoke","name":"incoming"})"},
        {"token wrong", R"({"kind":"invoke","token":"guess","name":"incoming"})"},
        {"token longer", R"({"kind":"invoke","token":"secret2","name":"incoming"})"},
        {"kind missing", R"({"token":"secret","name":"incoming"})"},
        {"kind a number", R"({"kind":7,"token":"secret","name":"incoming"})"},
        {"kind unknown", R"({"kind":"listen","token":"secret","name":"incoming"})"},
        {"name missing", R"({"kind":"invoke","token":"secret"})"},
        {"name a number", R"({"kind":"invoke","token":"secret","name":3})"},
        {"args an array", R"({"kind":"invoke","token":"secret","name":"incoming","args":[1]})"},
        {"args a string", R"({"kind":"invoke","token":"secret","name":"incoming","args":"{}"})"},
        {"args null", R"({"kind":"invoke","token":"secret","name":"incoming","args":null})"},
        {"emit target missing", R"({"kind":"emit","token":"secret","event":"irta-reply"})"},
        {"emit event an array", R"({"kind":"emit","token":"secret","target":"quick","event":["x"]})"},
        {"not an object", R"(["invoke","secret"])"},
        {"a bare string", R"("invoke")"},
        {"not JSON", "{kind:invoke}"},
        {"cut short", R"({"kind":"invoke","token":"sec)"},
        {"empty", ""},
        {"nested too deep", R"({"kind":"invoke","token":"secret","name":"relay","args":{"request":)" +
                                std::string(300, '[') + std::string(300, ']') + "}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(bridge::read(c.text, token)), unavailable);
    }
}

// The tail "}} with its quote is three characters, so filling up to four below the limit gives
// limit - 1, which passes. Two more x's make limit + 1. They go in before the last x, inside the
// string, so the JSON stays valid and only its size can be the reason for the different text.
TEST(Bridge, SizeIsCheckedBeforeParsing) {
    std::string big = R"({"kind":"invoke","token":"secret","name":"locate","args":{"query":")";
    big += std::string(bridge::message_limit - big.size() - 4, 'x') + R"("}})";
    ASSERT_EQ(big.size(), bridge::message_limit - 1);
    EXPECT_TRUE(std::holds_alternative<bridge::Invoke>(bridge::read(big, token)));
    big.insert(big.size() - 4, "xx");
    EXPECT_EQ(refusal(bridge::read(big, token)), bridge::too_large_text);
}

TEST(Bridge, WellFormedCallsAndEventsGoThrough) {
    auto call = bridge::read(R"({"kind":"invoke","token":"secret","name":"locate","args":{"query":"а","apps":true}})", token);
    ASSERT_TRUE(std::holds_alternative<bridge::Invoke>(call));
    EXPECT_EQ(std::get<bridge::Invoke>(call).name, "locate");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(std::get<bridge::Invoke>(call).args, (json{{"query", "а"}, {"apps", true}}));

    auto bare = bridge::read(R"({"kind":"invoke","token":"secret","name":"incoming"})", token);
    ASSERT_TRUE(std::holds_alternative<bridge::Invoke>(bare));
    // Leaving args out means no arguments and gives an empty object, while an explicit null is
    // refused above.
    EXPECT_EQ(std::get<bridge::Invoke>(bare).args, json::object());

    auto event = bridge::read(R"({"kind":"emit","token":"secret","target":"quick","event":"irta-reply","payload":[1,{"a":null}]})", token);
    ASSERT_TRUE(std::holds_alternative<bridge::Emit>(event));
    EXPECT_EQ(std::get<bridge::Emit>(event).target, "quick");
    // The payload may be any JSON, here an array with a null inside, unlike args, which has to be
    // an object.
    EXPECT_EQ(std::get<bridge::Emit>(event).payload, json::parse(R"([1,{"a":null}])"));

    // Deep enough for any real request; brackets inside strings do not count.
    std::string nested = std::string(bridge::deepest - 3, '[') + std::string(bridge::deepest - 3, ']');  // three levels around it
    // A thousand brackets and an escaped quote inside one string. A depth count that ignored
    // strings would go far past the limit, and one that missed the escape would take the string as
    // closed too early.
    std::string quoted = "\"" + std::string(1000, '[') + "\\\"\"";
    // The message, args and the request array are the three levels around the nested part, so
    // deepest - 3 brackets inside them reach exactly the deepest level that is still accepted.
    EXPECT_TRUE(std::holds_alternative<bridge::Invoke>(bridge::read(
        R"({"kind":"invoke","token":"secret","name":"relay","args":{"request":[)" + nested + "," + quoted + "]}}", token)));
}
