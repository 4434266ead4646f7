// Placeholder translation unit so the support library always has a source.
namespace quenmoor_test_support {}
