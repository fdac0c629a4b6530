// The live inspector: polls the engine's debugging server and shows its
// variables, position, layer tree, glyph cache and log. Edits and actions
// need the token the engine logged, passed as "#token=…" in the address.
"use strict";

const token = new URLSearchParams(location.hash.slice(1)).get("token") || "";
let logNext = 0;
let selectedLayer = null;
let editing = false;

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

async function getJson(view) {
  const response = await fetch("/_inspect/" + view, { cache: "no-store" });
  if (!response.ok) throw new Error(view + ": " + response.status);
  return response.json();
}

async function post(action, body) {
  const response = await fetch("/_inspect/" + action, {
    method: "POST",
    headers: { "X-Korvane-Token": token },
    body: body,
  });
  const text = await response.text();
  document.getElementById("action-result").textContent = response.ok ? action + ": done" : action + ": " + text;
  refresh();
  return response.ok;
}

function showVariables(variables) {
  if (editing) return;
  const filter = document.getElementById("variable-filter").value;
  const body = document.querySelector("#variables tbody");
  body.replaceChildren();
  for (const name of Object.keys(variables)) {
    if (filter && !name.includes(filter)) continue;
    const row = element("tr");
    row.dataset.name = name;
    row.append(element("td", name, "name"));
    const value = element("td", variables[name], "value");
    value.title = token ? "click to edit" : "editing needs the token";
    value.addEventListener("click", () => editValue(name, value));
    row.append(value);
    body.append(row);
  }
}

function editValue(name, cell) {
  if (!token || editing) return;
  editing = true;
  const input = element("input");
  input.value = cell.textContent;
  cell.replaceChildren(input);
  input.focus();
  input.addEventListener("keydown", async (event) => {
    if (event.key === "Enter") {
      editing = false;
      await post("var", name + "\n" + input.value);
    } else if (event.key === "Escape") {
      editing = false;
      refresh();
    }
  });
}

function layerNode(layer) {
  const item = element("li");
  const label = element("span", layer.name + (layer.image ? " ▣" : ""), "layer-name");
  if (!layer.visible) label.classList.add("hidden-layer");
  if (selectedLayer === layer.id) label.classList.add("selected");
  label.dataset.id = layer.id;
  label.addEventListener("click", () => {
    selectedLayer = layer.id;
    showLayer(layer);
  });
  item.append(label);
  if (layer.children.length) {
    const list = element("ul");
    for (const child of layer.children) list.append(layerNode(child));
    item.append(list);
  }
  return item;
}

function showLayer(layer) {
  const detail = document.getElementById("layer-detail");
  detail.replaceChildren();
  detail.append(element("h3", layer.id || "! (root)"));
  const table = element("table");
  for (const key of ["left", "top", "width", "height", "alpha", "rotate", "xscale", "yscale", "visible"]) {
    const row = element("tr");
    row.append(element("th", key), element("td", String(layer[key])));
    table.append(row);
  }
  detail.append(table);
  if (layer.image) {
    const image = element("img");
    image.alt = "image of " + layer.id;
    image.src = "/_inspect/layer_image/" + encodeURIComponent(layer.id) + "?t=" + Date.now();
    detail.append(image);
  }
}

function findLayer(layers, id) {
  for (const layer of layers) {
    if (layer.id === id) return layer;
    const found = findLayer(layer.children, id);
    if (found) return found;
  }
  return null;
}

function showLayers(layers) {
  const list = document.getElementById("layers");
  list.replaceChildren(...layers.map(layerNode));
  const selected = selectedLayer !== null && findLayer(layers, selectedLayer);
  if (selected) showLayer(selected);
}

function showGlyphs(glyphs) {
  document.getElementById("glyph-summary").textContent =
    glyphs.count + " glyphs, " + glyphs.memoryBytes + " bytes of atlas pages";
  const body = document.querySelector("#glyphs tbody");
  body.replaceChildren();
  for (const glyph of glyphs.glyphs) {
    const row = element("tr");
    const code = glyph.code < 0x80 ? String.fromCharCode(glyph.code) + " (" + glyph.code + ")" : String(glyph.code);
    row.append(element("td", glyph.face), element("td", String(glyph.size)), element("td", code), element("td", glyph.color));
    body.append(row);
  }
}

function showLog(log) {
  const pre = document.getElementById("log");
  if (log.lines.length) pre.textContent += log.lines.join("\n") + "\n";
  logNext = log.next;
}

async function refresh() {
  try {
    const [variables, trace, layers, glyphs, log] = await Promise.all([
      getJson("vars"), getJson("trace"), getJson("layers"), getJson("glyphs"), getJson("log?since=" + logNext),
    ]);
    showVariables(variables);
    document.getElementById("trace").textContent = trace;
    showLayers(layers);
    showGlyphs(glyphs);
    showLog(log);
    document.getElementById("status").textContent = "live";
  } catch (error) {
    document.getElementById("status").textContent = "not connected (" + error.message + ")";
  }
}

document.getElementById("token-state").textContent = token ? "editing on" : "read-only (no token in the address)";
document.getElementById("variable-filter").addEventListener("input", refresh);
document.getElementById("variable-add").addEventListener("submit", (event) => {
  event.preventDefault();
  post("var", document.getElementById("variable-name").value + "\n" + document.getElementById("variable-value").value);
});
document.getElementById("jump").addEventListener("submit", (event) => {
  event.preventDefault();
  post("jump", document.getElementById("jump-file").value + "\n" + document.getElementById("jump-label").value);
});
document.getElementById("reload").addEventListener("click", () => post("reload", ""));
refresh();
setInterval(refresh, 1000);
