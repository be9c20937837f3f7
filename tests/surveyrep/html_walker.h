// A small walker over the report's markup for tests: elements in document order with their
// attributes and decoded text.
#ifndef TESTS_SURVEYREP_HTML_WALKER_H
#define TESTS_SURVEYREP_HTML_WALKER_H

#include <map>
#include <string>
#include <vector>

struct HtmlElement {
	std::string name;
	std::map<std::string, std::string> attributes;
	std::string text; // decoded text of the element and everything inside it
	int parent = -1;
	std::vector<int> children;

	std::string attribute(const std::string &key) const
	{
		auto it = attributes.find(key);
		return it == attributes.end() ? std::string() : it->second;
	}
};

struct HtmlDocument {
	std::vector<HtmlElement> elements; // in document order
	std::string styleSheet;
	std::map<std::string, int> ids;

	// Index of the first element with this id, or -1.
	int byId(const std::string &id) const;
	// Indexes of the elements of this name (and class, when given), in document order.
	std::vector<int> all(const std::string &name, const std::string &cls = "") const;
	bool inside(int element, int ancestor) const;
};

// Closing tags close the nearest open element of their name and are ignored without one;
// img, br, declarations and self-closing tags hold nothing.
HtmlDocument parseHtml(const std::string &html);

#endif
