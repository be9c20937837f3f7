// A small walker over the report's markup for tests.
#include "tests/surveyrep/html_walker.h"

#include <cctype>

namespace
{

// Decoding is one left-to-right pass that never rereads its own output, so "&amp;lt;" gives "&lt;"
// and not a bare angle bracket. An entity outside the table stays as written.
std::string decode(const std::string &text)
{
	static const std::pair<const char *, char> entities[] = {
	        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}, {"&amp;", '&'},
	};
	std::string out;
	for (size_t i = 0; i < text.size();) {
		bool replaced = false;
		for (const auto &e : entities) {
			const std::string name = e.first;
			if (text.compare(i, name.size(), name) == 0) {
				out += e.second;
				i += name.size();
				replaced = true;
				break;
			}
		}
		if (!replaced)
			out += text[i++];
	}
	return out;
}

// pos starts just after the tag name. Each round takes one key and, after '=', its quoted or bare
// value: in a href="x" hidden, href gets "x" and hidden gets an empty string. A repeated key keeps
// its last value.
void parseAttributes(const std::string &tag, size_t pos, HtmlElement &element)
{
	while (pos < tag.size()) {
		while (pos < tag.size() && isspace(static_cast<unsigned char>(tag[pos])))
			pos++;
		const size_t start = pos;
		while (pos < tag.size() && tag[pos] != '=' && tag[pos] != '/' &&
		       !isspace(static_cast<unsigned char>(tag[pos])))
			pos++;
		const std::string key = tag.substr(start, pos - start);
		std::string value;
		if (pos < tag.size() && tag[pos] == '=') {
			pos++;
			if (pos < tag.size() && tag[pos] == '"') {
				const size_t end = tag.find('"', pos + 1);
				value = tag.substr(pos + 1, end - pos - 1);
				pos = end == std::string::npos ? tag.size() : end + 1;
			} else {
				const size_t valueStart = pos;
				while (pos < tag.size() &&
				       !isspace(static_cast<unsigned char>(tag[pos])))
					pos++;
				value = tag.substr(valueStart, pos - valueStart);
			}
		}
		if (!key.empty())
			element.attributes[key] = decode(value);
		// The key scan stops at a slash without consuming it, so without this step a self-closing
		// tag would loop here forever.
		if (pos < tag.size() && tag[pos] == '/')
			pos++;
	}
}

} // namespace

int HtmlDocument::byId(const std::string &id) const
{
	auto it = ids.find(id);
	return it == ids.end() ? -1 : it->second;
}

std::vector<int> HtmlDocument::all(const std::string &name, const std::string &cls) const
{
	std::vector<int> found;
	// The class has to equal the whole attribute: "a" does not find an element whose class is "a
	// b".
	for (size_t i = 0; i < elements.size(); i++)
		if (elements[i].name == name &&
		    (cls.empty() || elements[i].attribute("class") == cls))
			found.push_back(static_cast<int>(i));
	return found;
}

bool HtmlDocument::inside(int element, int ancestor) const
{
	// The climb starts at the parent, so an element is not inside itself. A parent is stored
	// before its children, so indexes shrink until -1 ends the loop.
	for (int e = elements[element].parent; e >= 0; e = elements[e].parent)
		if (e == ancestor)
			return true;
	return false;
}

HtmlDocument parseHtml(const std::string &html)
{
	HtmlDocument doc;
	std::vector<int> open;
	size_t pos = 0;
	while (pos < html.size()) {
		if (html[pos] != '<') {
			const size_t end = html.find('<', pos);
			const std::string text = decode(
			        html.substr(pos, end == std::string::npos ? end : end - pos));
			for (int e : open)
				doc.elements[e].text += text;
			pos = end == std::string::npos ? html.size() : end;
			continue;
		}
		const size_t end = html.find('>', pos);
		const std::string tag = html.substr(pos + 1, end - pos - 1);
		pos = end == std::string::npos ? html.size() : end + 1;
		if (tag.empty() || tag[0] == '!')
			continue;
		if (tag[0] == '/') {
			const std::string name = tag.substr(1);
			// The search goes from the innermost element outwards. Cutting the stack at k also
			// closes whatever was left open inside: with ul, li and b open, a closing li leaves
			// only ul.
			for (size_t k = open.size(); k-- > 0;) {
				if (doc.elements[open[k]].name == name) {
					open.resize(k);
					break;
				}
			}
			continue;
		}
		HtmlElement element;
		size_t nameEnd = 0;
		while (nameEnd < tag.size() && !isspace(static_cast<unsigned char>(tag[nameEnd])) &&
		       tag[nameEnd] != '/')
			nameEnd++;
		element.name = tag.substr(0, nameEnd);
		parseAttributes(tag, nameEnd, element);
		element.parent = open.empty() ? -1 : open.back();
		// The index is the size before the push, so the parent's child list and ids can refer to
		// the element before it is stored.
		const int index = static_cast<int>(doc.elements.size());
		if (element.parent >= 0)
			doc.elements[element.parent].children.push_back(index);
		const bool holdsNothing =
		        element.name == "img" || element.name == "br" || tag.back() == '/';
		const std::string id = element.attribute("id");
		// emplace leaves an existing id alone, so a duplicate does not displace the first element.
		if (!id.empty())
			doc.ids.emplace(id, index);
		doc.elements.push_back(element);
		if (element.name == "style") {
			// The sheet is taken raw, without decoding. pos stops on the closing tag, so the next
			// round takes style off the stack as usual.
			const size_t close = html.find("</style>", pos);
			doc.styleSheet = html.substr(pos, close - pos);
			pos = close;
		}
		if (!holdsNothing)
			open.push_back(index);
	}
	return doc;
}
