/*
 * Checks the plugin records: the list of plugins, the kinds of plugins and parameters, the result
 * of a run and the request and reply of an installation. Replies are decoded from literal JSON,
 * and kinds are also written and read back. Decoding does more than copy members, since the
 * one-shot argument's text is cleaned up and hasArg is derived from it. A kind may come as a name
 * or a number, and numbers without a name survive in both directions.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Plugin.h"
#include "Shared/Models/Main/PluginInstall.h"
#include "Shared/Models/Main/PluginInstallResult.h"
#include "Shared/Models/Main/UsePluginResult.h"

#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models::Main;
namespace Json = Tavrel::Shared::Json;

namespace {

// Reports a failed read without ending the test and returns T() then, because a fatal assertion
// cannot be used in a function with a result.
template<typename T>
T decode(const QByteArray &json)
{
    auto result = Json::read<T>(json);
    EXPECT_TRUE(result.ok()) << result.error().toStdString() << " in " << json.toStdString();
    return result.ok() ? result.take() : T();
}

} // namespace

TEST(PluginRecordsTest, DecodesAPluginList)
{
    // The raw string needs its own delimiter: the one-shot argument ends in a parenthesis followed
    // by a quote, which would close a plain R"( literal early.
    const auto plugins = decode<QList<Plugin>>(R"json([
      {"author": "Difegue", "description": "Searches <br/> for tags", "icon": "data:image/png;base64,AAAA",
       "login_from": "", "name": "E-Hentai", "namespace": "ehplugin",
       "oneshot_arg": "E-H Gallery URL<br/>(Will attach tags matching this exact gallery)",
       "parameters": [{"default_value": "", "desc": "Forced language", "name": "lang", "type": "string"},
                      {"desc": "Save the original title", "type": "bool"}, {"desc": "Pages", "type": "INT"}],
       "type": "metadata", "url_regex": "https?://e-hentai.org/g/.*", "version": "2.5.2", "hidden": "1",
       "priority": "3", "hasArg": false},
      {"name": "Copy tags", "namespace": "copytags", "oneshot_arg": "", "type": "Metadata", "hasArg": true},
      {"name": "Script", "namespace": "s", "type": 2, "HASARG": true},
      {"name": "Newer kind", "namespace": "n", "type": 9}
    ])json");
    ASSERT_EQ(plugins.size(), 4);

    const Plugin &eh = plugins[0];
    EXPECT_EQ(eh.toString(), QStringLiteral("E-Hentai"));
    EXPECT_EQ(eh._namespace, QStringLiteral("ehplugin"));
    EXPECT_EQ(eh.type, PluginType::Metadata);
    EXPECT_TRUE(eh.hidden);
    EXPECT_EQ(eh.priority, 3);
    // The reply says false here, but the argument text is not empty, so the plugin takes an
    // argument.
    EXPECT_TRUE(eh.hasArg);
    // The <br/> tag becomes a line break.
    EXPECT_EQ(eh.oneshot_arg, QStringLiteral("E-H Gallery URL\n(Will attach tags matching this exact gallery)"));
    // Only the one-shot argument's text is rewritten.
    EXPECT_EQ(eh.description, QStringLiteral("Searches <br/> for tags"));
    // An empty login_from stays an empty string, while registry, which the reply lacks, is null.
    EXPECT_TRUE(eh.login_from.isEmpty());
    EXPECT_TRUE(eh.registry.isNull());
    ASSERT_EQ(eh.parameters.size(), 3);
    EXPECT_EQ(eh.parameters[0].name, QStringLiteral("lang"));
    EXPECT_EQ(eh.parameters[0].type, PluginParameterType::String);
    // A parameter may come without a name; it still decodes, with a null one.
    EXPECT_TRUE(eh.parameters[1].name.isNull());
    EXPECT_EQ(eh.parameters[1].type, PluginParameterType::Bool);
    EXPECT_EQ(eh.parameters[2].type, PluginParameterType::Int);

    // Whatever the server says of hasArg, the argument text decides.
    EXPECT_FALSE(plugins[1].hasArg);
    EXPECT_EQ(plugins[1].type, PluginType::Metadata);
    // This entry has no oneshot_arg at all, which counts the same as an empty one, even though its
    // HASARG is true.
    EXPECT_FALSE(plugins[2].hasArg);
    EXPECT_EQ(plugins[2].type, PluginType::Script);
    // An unknown number is kept as it is, so one plugin of a newer kind does not make the whole
    // list unreadable.
    EXPECT_EQ(int(plugins[3].type), 9);
}

// Names match in any letter case, and integers may be bare or quoted. An unknown name is an error,
// unlike an unknown number, since there is no value it could be stored as.
TEST(PluginRecordsTest, KindsByNameOrNumber)
{
    struct Case
    {
        const char *type;
        bool ok;
        PluginType expected;
    };
    // 4294967296 is 2 to the power of 32 and must be refused, not wrapped to 0. In the rows with
    // false, the expected kind is a filler that is not compared.
    const Case cases[] = {
        {R"("metadata")", true, PluginType::Metadata}, {R"("METADATA")", true, PluginType::Metadata},
        {R"("Login")", true, PluginType::Login},       {"1", true, PluginType::Metadata},
        {R"("4")", true, PluginType::All},             {"-3", true, PluginType(-3)},
        {R"("widget")", false, {}},                    {"null", false, {}},
        {"1.5", false, {}},                            {"true", false, {}},
        {"4294967296", false, {}},                     {R"("")", false, {}},
    };
    for (const Case &c : cases) {
        // The plugin sits inside a list, so the rejected rows also show that one bad element fails
        // the entire read.
        const QByteArray json = QByteArray(R"([{"name": "p", "type": )") + c.type + "}]";
        SCOPED_TRACE(json.toStdString());
        const auto list = Json::read<QList<Plugin>>(json);
        // Fatal on a mismatch, because the code below takes the list's value or its error
        // depending on c.ok.
        ASSERT_EQ(list.ok(), c.ok) << list.error().toStdString();
        if (c.ok)
            EXPECT_EQ(list->first().type, c.expected);
        else
            EXPECT_FALSE(list.error().isEmpty());
    }
}

TEST(PluginRecordsTest, WritesKindsByName)
{
    Plugin plugin;
    plugin.name = QStringLiteral("n");
    plugin.type = PluginType::Download;
    plugin.parameters = {PluginParameter{QStringLiteral("x"), QStringLiteral("d"), PluginParameterType::Int}};
    const QByteArray text = Json::write(plugin);
    // Looks for fragments instead of comparing the whole text, so the test depends on how kinds
    // are written and not on the plugin's other members.
    EXPECT_TRUE(text.contains(R"("type":"Download")")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("parameters":[{"name":"x","desc":"d","type":"Int"}])")) << text.toStdString();
    const auto back = decode<Plugin>(text);
    EXPECT_EQ(back.type, PluginType::Download);
    EXPECT_EQ(back.parameters[0].type, PluginParameterType::Int);

    // A number without a name is written as a bare number, which the reader accepts again.
    plugin.type = PluginType(9);
    EXPECT_TRUE(Json::write(plugin).contains(R"("type":9)"));
}

TEST(PluginRecordsTest, RunResults)
{
    const auto run = decode<UsePluginResult>(R"({"operation": "use_plugin", "type": "metadata", "success": 1,
        "data": {"new_tags": " artist:x, group:y", "title": "New title"}, "error": null})");
    EXPECT_TRUE(run.success);
    ASSERT_TRUE(run.data.has_value());
    // The leading space is kept: tags are passed on as sent, and any trimming is left to whoever
    // splits them.
    EXPECT_EQ(run.data->new_tags, QStringLiteral(" artist:x, group:y"));
    EXPECT_EQ(run.data->title, QStringLiteral("New title"));
    EXPECT_TRUE(run.data->summary.isNull());

    // A run that failed on the server is still a readable reply. The failure shows in success and
    // error, and the missing data leaves the optional empty.
    const auto failed = decode<UsePluginResult>(
        R"({"operation": "use_plugin", "success": 0, "error": "Plugin failed: no gallery found"})");
    EXPECT_FALSE(failed.success);
    EXPECT_FALSE(failed.data.has_value());
    EXPECT_EQ(failed.error, QStringLiteral("Plugin failed: no gallery found"));

    // Data of the wrong type, on the other hand, fails the read itself.
    EXPECT_FALSE(Json::read<UsePluginResult>(QByteArrayView(R"({"data": "tags"})")).ok());
}

TEST(PluginRecordsTest, Installation)
{
    PluginInstall install;
    install._namespace = QStringLiteral("ehplugin");
    install.registry = QStringLiteral("REG_1");
    install.forced = true;
    // The member is called _namespace because namespace is a C++ keyword; the JSON name has no
    // underscore. forced is written as a JSON true, not as the quoted "1" used for a category's
    // pinned flag, and the unset version as null.
    EXPECT_EQ(Json::write(install),
              QByteArray(R"({"namespace":"ehplugin","registry":"REG_1","version":null,"forced":true})"));

    const auto result = decode<PluginInstallResult>(R"({"name": "E-Hentai", "namespace": "ehplugin",
        "version": "2.5.2", "registry": "REG_1", "sha256": "ab12", "operation": "install_plugin", "success": "1"})");
    EXPECT_EQ(result._namespace, QStringLiteral("ehplugin"));
    EXPECT_EQ(result.sha256, QStringLiteral("ab12"));
    EXPECT_TRUE(result.success);
}
