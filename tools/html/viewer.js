// The page of `plmxml-host export --html`: the scene's glTF in a three.js view beside the
// product structure's entries. Everything it shows is in the page itself: the glTF (base64 in
// #scene), the entries (JSON in #entries) and three.js (the import map's module).
import * as THREE from 'three';

// The view works as `render` draws: the colours the host shows (sRGB) are lit as they are and
// reach the screen unchanged, so every colour below is in the host's terms, and the glTF's
// linear colours are turned back into them as the scene loads.
const background = new THREE.Color(0.94, 0.95, 0.97);
const highlightColour = new THREE.Color(1.0, 0.55, 0.1);
const mostSearchResults = 200;

// The sides of the pictures `render` draws, as directions from the scene's centre towards the
// camera with the picture's up. The scene is in millimetres with Z up; the glTF turns it into
// metres with Y up, so the scene's (x, y, z) is (x, z, -y) here.
const fromScene = (x, y, z) => new THREE.Vector3(x, z, -y);
const views = {
    iso: {eye: fromScene(1, -1, 1), up: fromScene(0, 0, 1)},
    front: {eye: fromScene(0, -1, 0), up: fromScene(0, 0, 1)},
    back: {eye: fromScene(0, 1, 0), up: fromScene(0, 0, 1)},
    left: {eye: fromScene(-1, 0, 0), up: fromScene(0, 0, 1)},
    right: {eye: fromScene(1, 0, 0), up: fromScene(0, 0, 1)},
    top: {eye: fromScene(0, 0, 1), up: fromScene(0, 1, 0)},
    bottom: {eye: fromScene(0, 0, -1), up: fromScene(0, -1, 0)},
};

const entries = JSON.parse(document.getElementById('entries').textContent);
const childrenOf = entries.map(() => []);
for (const entry of entries)
    if (entry.parent !== null) childrenOf[entry.parent].push(entry.id);

const canvas = document.getElementById('canvas');
const status = document.getElementById('status');
let renderer;
try {
    renderer = new THREE.WebGLRenderer({canvas, antialias: true});
} catch (error) {
    status.textContent = 'This browser cannot draw the 3D view (WebGL is off or missing).';
    throw error;
}
renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
renderer.setPixelRatio(window.devicePixelRatio);
const scene = new THREE.Scene();
scene.background = background;
const camera = new THREE.PerspectiveCamera(30, 1, 0.01, 100);
scene.add(camera);
// A head light that moves with the camera, from a little left of and above the eye, and a
// quarter of the colour from everywhere, as in the pictures of `render` (three.js divides the
// light a diffuse surface sends back by pi).
const headLight = new THREE.DirectionalLight(0xffffff, Math.PI);
headLight.position.set(-0.25, 0.35, 1);
camera.add(headLight);
camera.add(headLight.target);
scene.add(new THREE.AmbientLight(0xffffff, Math.PI * 0.25));
const controls = new THREE.OrbitControls(camera, canvas);
controls.enableDamping = false;
controls.screenSpacePanning = true;

const objectOfEntry = new Map();  // entry id -> the Object3D of the glTF node it stands for
let model = null;
let sphere = new THREE.Sphere(new THREE.Vector3(), 1);
let selected = null;
let currentView = 'iso';
let frameRequested = false;

function requestFrame() {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(() => {
        frameRequested = false;
        draw();
    });
}

function draw() {
    // The clipping planes follow the distance, so that zooming in and out never cuts the model.
    const distance = camera.position.distanceTo(sphere.center);
    camera.near = Math.max(distance - sphere.radius * 1.01, distance * 1e-3, sphere.radius * 1e-5);
    camera.far = distance + sphere.radius * 1.01;
    camera.updateProjectionMatrix();
    renderer.render(scene, camera);
}

function resize() {
    const width = Math.max(1, canvas.clientWidth), height = Math.max(1, canvas.clientHeight);
    renderer.setSize(width, height, false);
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
    requestFrame();
}

/// True when the object and everything above it are shown.
function isShown(object) {
    for (let o = object; o; o = o.parent)
        if (!o.visible) return false;
    return true;
}

/// The box of the shown geometry, vertex by vertex, as `render` frames it.
function shownBox() {
    const box = new THREE.Box3();
    if (!model) return box;
    model.updateMatrixWorld(true);
    const part = new THREE.Box3();
    model.traverseVisible((object) => {
        if (!object.geometry) return;
        part.setFromObject(object, true);
        box.union(part);
    });
    return box;
}

/// Looks at the shown scene from the side `name` and frames its bounding sphere with the
/// picture's narrower angle, as `render` does.
function setView(name) {
    const view = views[name] || views.iso;
    currentView = views[name] ? name : 'iso';
    const box = shownBox();
    if (!box.isEmpty()) {
        const centre = box.getCenter(new THREE.Vector3());
        const radius = box.getSize(new THREE.Vector3()).length() / 2;
        sphere = new THREE.Sphere(centre, radius > 0 ? radius : 1);
    }
    const halfY = THREE.MathUtils.degToRad(camera.fov) / 2;
    const halfX = Math.atan(Math.tan(halfY) * camera.aspect);
    const distance = sphere.radius / Math.sin(Math.min(halfX, halfY));
    const eye = view.eye.clone().normalize();
    // The controls keep Y up, so a view along Y is nudged the least bit off it, to the side that
    // turns the picture's up as in `render`: away from it looking down, towards it looking up.
    if (Math.abs(eye.y) > 0.999) eye.addScaledVector(view.up, eye.y > 0 ? -1e-4 : 1e-4).normalize();
    camera.position.copy(sphere.center).addScaledVector(eye, distance);
    controls.target.copy(sphere.center);
    controls.update();
    for (const button of document.querySelectorAll('#views button'))
        button.classList.toggle('current', button.dataset.view === currentView);
    requestFrame();
}

// The highlight: each material of the selected part swapped for a copy that glows.
const original = new Map();  // mesh -> its own material
const glowing = new Map();   // own material -> its highlighted copy

function highlighted(material) {
    let copy = glowing.get(material);
    if (!copy) {
        copy = material.clone();
        if (copy.emissive) copy.emissive.copy(highlightColour).multiplyScalar(0.6);
        else if (copy.color) copy.color.copy(highlightColour);
        glowing.set(material, copy);
    }
    return copy;
}

function setHighlight(object, on) {
    if (!object) return;
    object.traverse((o) => {
        if (!o.material || Array.isArray(o.material)) return;
        if (on && !original.has(o)) {
            original.set(o, o.material);
            o.material = highlighted(o.material);
        } else if (!on && original.has(o)) {
            o.material = original.get(o);
            original.delete(o);
        }
    });
}

// The tree: a row per entry, the rows below an entry made when it is first opened.
const treeElement = document.getElementById('tree');
const rows = new Map();  // entry id -> its row element

function makeRow(id) {
    const entry = entries[id];
    const item = document.createElement('div');
    item.className = 'entry';
    item.setAttribute('role', 'treeitem');
    item.dataset.id = String(id);
    const row = document.createElement('div');
    row.className = 'row';
    const twisty = document.createElement('span');
    twisty.className = 'twisty';
    twisty.textContent = childrenOf[id].length ? '\u25B8' : '';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = isEntryShown(id);
    box.title = 'Show or hide this entry and everything below it';
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = entry.name || '(no name)';
    row.append(twisty, box, name);
    item.append(row);
    twisty.addEventListener('click', (event) => {
        event.stopPropagation();
        setOpen(id, !item.classList.contains('open'));
    });
    box.addEventListener('click', (event) => event.stopPropagation());
    box.addEventListener('change', () => setShown(id, box.checked));
    row.addEventListener('click', () => select(id));
    rows.set(id, item);
    return item;
}

function setOpen(id, open) {
    const item = rows.get(id);
    if (!item || !childrenOf[id].length) return;
    item.classList.toggle('open', open);
    item.setAttribute('aria-expanded', String(open));
    item.querySelector('.twisty').textContent = open ? '\u25BE' : '\u25B8';
    let list = item.querySelector(':scope > .children');
    if (open && !list) {
        list = document.createElement('div');
        list.className = 'children';
        list.setAttribute('role', 'group');
        for (const child of childrenOf[id]) list.append(makeRow(child));
        item.append(list);
    }
}

/// Opens the rows above the entry, so that its own row is there.
function reveal(id) {
    const path = [];
    for (let e = entries[id]; e && e.parent !== null; e = entries[e.parent]) path.push(e.parent);
    for (const above of path.reverse()) setOpen(above, true);
    return rows.get(id);
}

// Shown or hidden: the checkbox of an entry stands for its object's flag; an entry that was not
// active in the import starts hidden, with the geometry the import switched off.
const shown = entries.map((entry) => entry.active);

function isEntryShown(id) {
    return shown[id];
}

function setShown(id, value) {
    shown[id] = value;
    const object = objectOfEntry.get(id);
    if (object) {
        object.visible = value;
        // What the import switched off inside the entry shows with it once asked for.
        if (value)
            object.traverse((o) => {
                if (o.userData.active === false) o.visible = true;
            });
    }
    // Entries on the same node show and hide together.
    const node = entries[id].node;
    for (const entry of entries) {
        if (entry.id !== id && (node === null || entry.node !== node)) continue;
        shown[entry.id] = value;
        const row = rows.get(entry.id);
        if (row) row.querySelector(':scope > .row > input').checked = value;
    }
    requestFrame();
}

// The details of the selected entry.
function showDetails(id) {
    const panel = document.getElementById('details');
    if (id === null) {
        panel.hidden = true;
        return;
    }
    const entry = entries[id];
    panel.hidden = false;
    document.getElementById('detail-name').textContent = entry.name || '(no name)';
    const facts = document.getElementById('detail-facts');
    facts.replaceChildren();
    const object = objectOfEntry.get(id);
    const extras = object ? object.userData : {};
    const fact = (title, value) => {
        const dt = document.createElement('dt');
        dt.textContent = title;
        const dd = document.createElement('dd');
        dd.textContent = value;
        facts.append(dt, dd);
    };
    fact('Entry', String(id) + (entry.active ? '' : ' (inactive)'));
    if (extras.entry === id && extras.name) fact('Part', extras.name);
    if (extras.entry === id && extras.file) fact('File', extras.file);
    const values = document.getElementById('detail-values');
    values.replaceChildren();
    for (const [title, value] of entry.userValues) {
        const tr = document.createElement('tr');
        const th = document.createElement('th');
        th.textContent = title;
        const td = document.createElement('td');
        td.textContent = value;
        tr.append(th, td);
        values.append(tr);
    }
    document.getElementById('detail-values-none').hidden = entry.userValues.length > 0;
    const matrix = document.getElementById('detail-world');
    matrix.replaceChildren();
    if (entry.world) {
        for (let row = 0; row < 4; ++row) {
            const tr = document.createElement('tr');
            for (let column = 0; column < 4; ++column) {
                const td = document.createElement('td');
                td.textContent = formatNumber(entry.world[4 * row + column]);
                tr.append(td);
            }
            matrix.append(tr);
        }
    }
}

/// A matrix element to a ten-thousandth (of a millimetre, for the translation), no "-0".
function formatNumber(value) {
    const rounded = Number(value.toFixed(4));
    return String(rounded === 0 ? 0 : rounded);
}

/// Selects the entry (null: none): its part glows, its row opens and shows, its details appear.
function select(id) {
    if (selected !== null) {
        setHighlight(objectOfEntry.get(selected), false);
        const row = rows.get(selected);
        if (row) row.classList.remove('selected');
    }
    selected = id;
    if (id !== null) {
        setHighlight(objectOfEntry.get(id), true);
        const row = reveal(id);
        if (row) {
            row.classList.add('selected');
            row.querySelector(':scope > .row').scrollIntoView({block: 'nearest'});
        }
    }
    showDetails(id);
    requestFrame();
}

// A click (not a drag) on the view selects the entry of the part under the pointer.
const raycaster = new THREE.Raycaster();
let pressedAt = null;
canvas.addEventListener('pointerdown', (event) => {
    pressedAt = {x: event.clientX, y: event.clientY};
});
canvas.addEventListener('pointerup', (event) => {
    if (!pressedAt || !model) return;
    const moved = Math.hypot(event.clientX - pressedAt.x, event.clientY - pressedAt.y);
    pressedAt = null;
    if (moved > 4) return;
    select(entryAt(event.clientX, event.clientY));
});

/// The entry of the nearest shown part at a point of the window; null for none.
function entryAt(x, y) {
    const rect = canvas.getBoundingClientRect();
    const pointer = new THREE.Vector2(((x - rect.left) / rect.width) * 2 - 1, -((y - rect.top) / rect.height) * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    raycaster.params.Line.threshold = sphere.radius * 0.002;
    for (const hit of raycaster.intersectObject(model, true)) {
        if (!isShown(hit.object)) continue;
        for (let o = hit.object; o; o = o.parent)
            if (typeof o.userData.entry === 'number') return o.userData.entry;
    }
    return null;
}

// The search box: entries whose name holds the text, listed in place of the tree.
const search = document.getElementById('search');
const results = document.getElementById('results');
search.addEventListener('input', () => {
    const text = search.value.trim().toLowerCase();
    results.replaceChildren();
    treeElement.hidden = text !== '';
    results.hidden = text === '';
    if (!text) return;
    let found = 0;
    for (const entry of entries) {
        if (!(entry.name || '').toLowerCase().includes(text)) continue;
        if (++found > mostSearchResults) {
            const more = document.createElement('div');
            more.className = 'more';
            more.textContent = 'more than ' + mostSearchResults + ' found; type more of the name';
            results.append(more);
            break;
        }
        const item = document.createElement('div');
        item.className = 'result';
        item.textContent = entry.name;
        item.addEventListener('click', () => {
            search.value = '';
            results.hidden = true;
            treeElement.hidden = false;
            select(entry.id);
        });
        results.append(item);
    }
    if (found === 0) {
        const none = document.createElement('div');
        none.className = 'more';
        none.textContent = 'no entry is named so';
        results.append(none);
    }
});

for (const button of document.querySelectorAll('#views button'))
    button.addEventListener('click', () => setView(button.dataset.view));
document.getElementById('about-button').addEventListener('click', () => {
    const about = document.getElementById('about');
    about.hidden = !about.hidden;
});
controls.addEventListener('change', requestFrame);
new ResizeObserver(resize).observe(canvas);

/// The page's scene from the base64 text of its binary glTF.
function sceneBytes() {
    const text = atob(document.getElementById('scene').textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes.buffer;
}

function start(gltf) {
    model = gltf.scene;
    scene.add(model);
    const inHostColours = new Set();
    model.traverse((object) => {
        if (object.userData.active === false) object.visible = false;
        if (object.material && !inHostColours.has(object.material)) {
            inHostColours.add(object.material);
            if (object.material.color) object.material.color.convertLinearToSRGB();
            if (object.material.emissive) object.material.emissive.convertLinearToSRGB();
        }
        if (typeof object.userData.entry === 'number' && !objectOfEntry.has(object.userData.entry))
            objectOfEntry.set(object.userData.entry, object);
    });
    for (const entry of entries) {
        const object = entry.node === null ? null : objectOfEntry.get(entry.node);
        if (object && entry.node !== entry.id) objectOfEntry.set(entry.id, object);
        // The host switches off only an inactive entry's own geometry: a leaf entry's object
        // holds nothing else, while the entries below an inactive one stay shown.
        if (object && !entry.active && childrenOf[entry.id].length === 0) object.visible = false;
    }
    if (entries.length) {
        treeElement.append(makeRow(0));
        setOpen(0, true);
    }
    resize();
    setView('iso');
    if (shownBox().isEmpty())
        status.textContent = 'Nothing to draw: the imported scene shows no geometry';
    else
        status.hidden = true;
    draw();
    window.plmxmlViewer.ready = true;
    window.plmxmlViewer.readyMilliseconds = performance.now();
    document.body.dataset.ready = 'true';
}

// What the page's tests reach: readiness, the picture and the entry operations.
window.plmxmlViewer = {
    ready: false,
    entryCount: entries.length,
    select,
    setShown,
    setView,
    entryAt,
    /// Where the middle of the entry's shown geometry is in the window, {x, y}; null for none.
    screenPointOf(id) {
        const object = objectOfEntry.get(id);
        if (!object) return null;
        const box = new THREE.Box3().setFromObject(object, true);
        if (box.isEmpty()) return null;
        const point = box.getCenter(new THREE.Vector3()).project(camera);
        const rect = canvas.getBoundingClientRect();
        return {x: rect.left + (point.x + 1) / 2 * rect.width, y: rect.top + (1 - point.y) / 2 * rect.height};
    },
    /// The picture as a PNG data URL, drawn just before.
    snapshot() {
        draw();
        return canvas.toDataURL('image/png');
    },
};

resize();
new THREE.GLTFLoader().parse(sceneBytes(), '', start, (error) => {
    status.textContent = 'The scene cannot be shown: ' + (error && error.message ? error.message : error);
    console.error(status.textContent);
});
