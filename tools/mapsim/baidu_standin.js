// A stand-in for the part of the second provider's map script that our pages
// use, drawn by Leaflet.
(function () {
"use strict";
var BASE = window.__ydMapSimBase;
var B = window.BMap = {};
window.BMAP_ANIMATION_DROP = 1;
window.BMAP_ANIMATION_BOUNCE = 2;
window.BMAP_NAVIGATION_CONTROL_LARGE = 0;
window.BMAP_ANCHOR_TOP_LEFT = 0;
window.BMAP_ANCHOR_TOP_RIGHT = 1;

B.Point = function (lng, lat) { this.lng = Number(lng); this.lat = Number(lat); };
B.Pixel = function (x, y) { this.x = x; this.y = y; };
B.Size = function (w, h) { this.width = w; this.height = h; };
B.Icon = function (url, size, opts) { this.imageUrl = url; this.size = size; this.opts = opts || {}; };
function toL(p) { return L.latLng(p.lat, p.lng); }
function fromL(l) { return new B.Point(l.lng, l.lat); }

B.NavigationControl = function (o) { this.kind = "navigation"; this.opts = o || {}; };
B.MapTypeControl = function (o) { this.kind = "maptype"; this.opts = o || {}; };
B.ScaleControl = function (o) { this.kind = "scale"; this.opts = o || {}; };

B.Map = function (el, opts) {
    var self = this;
    if (typeof el === "string") el = document.getElementById(el);
    this._controls = [];
    this._l = L.map(el, { zoomControl: false, scrollWheelZoom: false, zoomAnimation: false, fadeAnimation: false,
                          markerZoomAnimation: false, inertia: false });
    this._tiles = L.tileLayer(BASE + "/tiles/{z}/{x}/{y}.png", { maxZoom: 19 });
    this._menuHost = el;
    this._l.on("click", function () { self._closeMenu(); });
};
B.Map.prototype.centerAndZoom = function (p, z) {
    this._l.setView(toL(p), Number(z), { animate: false });
    if (!this._l.hasLayer(this._tiles)) this._tiles.addTo(this._l);
};
B.Map.prototype.setCenter = function (p) {
    var self = this;
    if (typeof p === "string") {
        fetch(BASE + "/geocoder/v2/?address=" + encodeURIComponent(p)).then(function (r) { return r.json(); })
            .then(function (j) { if (j.result) self._l.setView(L.latLng(j.result.lat, j.result.lng), self._l.getZoom(), { animate: false }); });
        return;
    }
    this._l.setView(toL(p), this._l.getZoom(), { animate: false });
};
B.Map.prototype.panTo = B.Map.prototype.setCenter;
B.Map.prototype.getCenter = function () { return fromL(this._l.getCenter()); };
B.Map.prototype.getZoom = function () { return this._l.getZoom(); };
B.Map.prototype.setZoom = function (z) { this._l.setZoom(Number(z), { animate: false }); };
B.Map.prototype.pixelToPoint = function (px) { return fromL(this._l.containerPointToLatLng(L.point(px.x, px.y))); };
B.Map.prototype.pointToPixel = function (p) { var c = this._l.latLngToContainerPoint(toL(p)); return new B.Pixel(c.x, c.y); };
B.Map.prototype.enableScrollWheelZoom = function () { this._l.scrollWheelZoom.enable(); };
B.Map.prototype.addControl = function (c) { this._controls.push(c); };
B.Map.prototype.addOverlay = function (o) { o._attach(this); };
B.Map.prototype.removeOverlay = function (o) { o._detach(); };
B.Map.prototype.addEventListener = function (name, fn) { this._l.on(name, fn); };
B.Map.prototype._closeMenu = function () {
    if (this._menu && this._menu.parentNode) this._menu.parentNode.removeChild(this._menu);
    this._menu = null;
};

B.Label = function (content, opts) {
    this._div = document.createElement("div");
    this._div.className = "BMapLabel";
    this._div.style.position = "absolute";
    var off = opts && opts.offset ? opts.offset : new B.Size(0, 0);
    this._div.style.left = off.width + "px";
    this._div.style.top = off.height + "px";
    this.setContent(content);
};
// As the provider's own: the content is markup.
B.Label.prototype.setContent = function (html) { this._div.innerHTML = html; };
B.Label.prototype.getContent = function () { return this._div.innerHTML; };
B.Label.prototype.setStyle = function (s) { for (var k in s) this._div.style[k] = s[k]; };

B.MenuItem = function (text, cb) { this.text = text; this.cb = cb; };
B.ContextMenu = function () { this.items = []; };
B.ContextMenu.prototype.addItem = function (i) { this.items.push(i); };

B.Marker = function (p, opts) {
    opts = opts || {};
    var self = this;
    this._h = {};
    this._icon = opts.icon;
    this._title = opts.title || "";
    this._box = document.createElement("div");
    this._box.style.position = "relative";
    this._img = document.createElement("img");
    this._img.style.width = "44px";
    this._img.style.height = "44px";
    this._box.appendChild(this._img);
    this._l = L.marker(toL(p), { draggable: false, title: this._title, icon: this._divIcon() });
    this._l.on("click", function (e) { self._fire("click", { point: fromL(e.latlng) }); });
    this._l.on("dblclick", function (e) { L.DomEvent.stop(e); self._fire("dblclick", { point: fromL(e.latlng) }); });
    this._l.on("dragstart", function () { self._fire("dragstart", {}); });
    this._l.on("dragend", function () { self._fire("dragend", { point: self.getPosition() }); });
    this._l.on("contextmenu", function (e) {
        self._fire("rightclick", { point: fromL(e.latlng) });
        if (self._menu && self._map) self._openMenu(e);
    });
};
B.Marker.prototype._divIcon = function () {
    var w = this._icon ? this._icon.size.width : 44, h = this._icon ? this._icon.size.height : 44;
    this._img.src = this._icon ? this._icon.imageUrl : "";
    return L.divIcon({ html: this._box, className: "BMapMarker", iconSize: [w, h], iconAnchor: [w / 2, h] });
};
B.Marker.prototype._fire = function (n, a) { var self = this; (this._h[n] || []).slice().forEach(function (f) { f.call(self, a); }); };
B.Marker.prototype.addEventListener = function (n, f) { (this._h[n] = this._h[n] || []).push(f); };
B.Marker.prototype._attach = function (map) { this._map = map; this._l.addTo(map._l); this._apply(); };
B.Marker.prototype._detach = function () { this._l.remove(); this._map = null; };
B.Marker.prototype._apply = function () {
    var el = this._l.getElement();
    if (!el) return;
    el.style.display = this._hidden ? "none" : "";
    el.classList.toggle("yd-bounce", this._anim === window.BMAP_ANIMATION_BOUNCE);
    if (this._drag) this._l.dragging.enable(); else if (this._l.dragging) this._l.dragging.disable();
};
B.Marker.prototype.setLabel = function (label) {
    if (this._label) this._box.removeChild(this._label._div);
    this._label = label;
    this._box.appendChild(label._div);
};
B.Marker.prototype.getLabel = function () { return this._label || null; };
B.Marker.prototype.setTitle = function (t) { this._title = t; var el = this._l.getElement(); if (el) el.title = t; };
B.Marker.prototype.getTitle = function () { return this._title; };
B.Marker.prototype.setIcon = function (icon) { this._icon = icon; this._l.setIcon(this._divIcon()); this._apply(); };
B.Marker.prototype.enableDragging = function () { this._drag = true; this._l.options.draggable = true; this._apply(); };
B.Marker.prototype.disableDragging = function () { this._drag = false; this._l.options.draggable = false; this._apply(); };
B.Marker.prototype.setAnimation = function (a) { this._anim = a || null; this._apply(); };
B.Marker.prototype.getAnimation = function () { return this._anim || null; };
B.Marker.prototype.show = function () { this._hidden = false; this._apply(); };
B.Marker.prototype.hide = function () { this._hidden = true; this._apply(); };
B.Marker.prototype.isVisible = function () { return !this._hidden; };
B.Marker.prototype.getPosition = function () { return fromL(this._l.getLatLng()); };
B.Marker.prototype.setPosition = function (p) { this._l.setLatLng(toL(p)); };
B.Marker.prototype.addContextMenu = function (menu) { this._menu = menu; };
B.Marker.prototype._openMenu = function (e) {
    var map = this._map;
    map._closeMenu();
    var box = document.createElement("div");
    box.className = "BMap_contextMenu";
    box.style.cssText = "position:absolute;z-index:1000;background:#fff;border:1px solid #b3b3b3;font:12px sans-serif";
    box.style.left = Math.round(e.containerPoint.x) + "px";
    box.style.top = Math.round(e.containerPoint.y) + "px";
    var point = fromL(e.latlng);
    this._menu.items.forEach(function (item) {
        var row = document.createElement("div");
        row.style.padding = "4px 16px";
        row.textContent = item.text;
        row.addEventListener("click", function (ev) { ev.stopPropagation(); map._closeMenu(); item.cb(point); });
        box.appendChild(row);
    });
    map._menuHost.appendChild(box);
    map._menu = box;
};

B.LocalCity = function () {};
B.LocalCity.prototype.get = function (cb) {
    fetch(BASE + "/location/ip").then(function (r) { return r.json(); })
        .then(function (j) {
            cb(j && j.name ? { name: j.name, level: 12, center: new B.Point(j.lng, j.lat) } : {});
        })
        .catch(function () { cb({}); });
};
})();
