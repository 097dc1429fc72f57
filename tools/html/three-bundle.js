// What the page takes from three.js: scripts/install-viewer bundles this into one module that
// every page embeds.
export * from 'three';
export { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
export { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
