// Outlines of skinned models: the vertex pushed out along its normal by a fixed
// number of pixels, the sign taken from the vertex alpha.
mat4 Skin()
{
    return JointMatrix[int(vinBlendIndices.x)] * vinBlendWeight.x
         + JointMatrix[int(vinBlendIndices.y)] * vinBlendWeight.y
         + JointMatrix[int(vinBlendIndices.z)] * vinBlendWeight.z
         + JointMatrix[int(vinBlendIndices.w)] * vinBlendWeight.w;
}

void main()
{
    mat4 s = Skin() * ModelViewProjection;
    vec4 t = vec4(vinPosition, 1.0) * s;
    vec4 e = normalize(vec4(vinNormal.xyz, 0.0) * s);
    e.xy *= pixelSize * edgeParameter.x * 6.0 * (vinColor.a * 2.0 - 1.0) * t.w;
    gl_Position = t + vec4(e.x, e.y, edgeParameter.z, 0.0);
    voutColor = vec4(0.0, 0.0, 0.0, edgeParameter.y);
    voutTexCoord = vec2(vinNormal.w, vinTangent.w);
}
