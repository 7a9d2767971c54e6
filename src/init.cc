// One-time start-up initialisation.
